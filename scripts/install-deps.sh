#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the editor need.
# Quick when everything is there: only missing packages go to apt-get.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev
  # The PNG pictures of icons and metafile records.
  libpng-dev
  # Save copies a file's access list and extended attributes onto the file
  # it renames over it; the tests give and read them with setfacl,
  # getfacl and setfattr.
  libacl1-dev libattr1-dev acl attr
  # The fonts text is drawn and measured with. The metafile tests keep a
  # digest of every call the player makes, text positions among them, so
  # every machine needs the same families and faces: DejaVu's italic,
  # oblique and condensed faces are in fonts-dejavu-extra.
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2
  # The formatting check among the tests (scripts/check-format.sh).
  clang-format git
  # The window tests on a private X server, on Qt's xcb platform; xprop
  # reads the window's properties as a desktop does, and xmessage shows the
  # window manager its first window (scripts/on-xvfb.sh).
  xvfb xauth x11-utils qt6-qpa-plugins libxcb-cursor0
  # dbus-launch, with which libdbus would start a session bus of its own for
  # an X display where none is named: the tests check that the editor starts
  # none (and, with dbus-daemon and dbus-send, that it keeps a named one).
  dbus-x11
  # Qt's own translations: its dialogs in the desktop's language.
  qt6-translations-l10n
  # The locales' sources, from which the file list test makes ru_RU.UTF-8
  # with localedef where the system has not generated it.
  locales
  # The same tests under a window manager, and on Qt's wayland platform
  # under a headless compositor.
  openbox weston qt6-wayland
)
# The Debian package and the checks of what is installed.
if [[ "${WITH_PACKAGING:-0}" == 1 ]]; then
  packages+=(dpkg-dev file desktop-file-utils appstream lintian xdg-utils libfile-mimeinfo-perl)
fi
if [[ "${WITH_ICONS:-0}" == 1 ]]; then
  packages+=(librsvg2-bin)
fi
if [[ "${WITH_FUZZ:-0}" == 1 ]]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Checks what a build installs and packages: an install into any prefix and
# under DESTDIR, the desktop entry and the AppStream metadata against their
# validators, the file types the entry is offered for, and the Debian
# package against the install, dpkg and lintian.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
id=$(cache GRAFEDIT_APP_ID)
version=$(cache CMAKE_PROJECT_VERSION)
fail() { echo "check-install: $*" >&2; exit 1; }

expected=(bin/grafedit bin/picture-tool
  "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
  share/icons/hicolor/scalable/apps/grafedit.svg
  share/man/man1/grafedit.1.gz share/man/man1/picture-tool.1.gz
  share/doc/grafedit/copyright share/doc/grafedit/changelog.gz)
for size in 16 22 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/grafedit.png"); done

echo "== install into a prefix, and under DESTDIR"
cmake --install "$build" --prefix "$work/prefix" > /dev/null
DESTDIR="$work/root" cmake --install "$build" --prefix /usr > /dev/null
for file in "${expected[@]}"; do
  [[ -f "$work/prefix/$file" ]] || fail "$file is not installed into the prefix"
  [[ -f "$work/root/usr/$file" ]] || fail "$file is not installed under DESTDIR"
done
[[ $(ls -A "$work/root") == usr ]] || fail "the install under DESTDIR wrote outside its prefix"
installed=$(cd "$work/root" && find . ! -type d | sort)
[[ $(wc -l <<< "$installed") -eq ${#expected[@]} ]] || fail "unexpected files installed: $installed"

echo "== desktop entry and metadata"
desktop-file-validate "$work/prefix/share/applications/$id.desktop"
appstreamcli validate --no-net "$work/prefix/share/metainfo/$id.metainfo.xml"
metainfo="$work/prefix/share/metainfo/$id.metainfo.xml"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metadata names no MIT licence"
# The entry and the metadata name the same file types.
entry_types=$(sed -n 's/^MimeType=//p' "$work/prefix/share/applications/$id.desktop" | tr ';' '\n' | sed '/^$/d' | sort)
metainfo_types=$(sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1|p' "$metainfo" | sort)
[[ -n "$entry_types" && "$entry_types" == "$metainfo_types" ]] ||
  fail "the desktop entry's file types ($entry_types) are not the metadata's ($metainfo_types)"

# A 1 x 1 24-bit bitmap holding one red pixel.
printf 'BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\0\0\xff\0' > "$work/red.bmp"

echo "== the entry is offered for the picture files"
# A private desktop with only the installed entry, its cache made as the
# package's trigger makes it; xdg-mime answers as a desktop without one of
# its own (GNOME, KDE, ...) does. Its data folders hold the system's shared
# MIME database and nothing else, so that no other application's entry
# answers, while the type of a file is still found as on any desktop.
xdg=$work/xdg
mkdir -p "$xdg/data/applications" "$xdg/config" "$xdg/none"
cp "$work/prefix/share/applications/$id.desktop" "$xdg/data/applications/"
update-desktop-database "$xdg/data/applications"
mime_dirs=""
IFS=: read -ra system_dirs <<< "${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for index in "${!system_dirs[@]}"; do
  [[ -d "${system_dirs[index]}/mime" ]] || continue
  mkdir -p "$xdg/system/$index"
  ln -s "${system_dirs[index]}/mime" "$xdg/system/$index/mime"
  mime_dirs+="${mime_dirs:+:}$xdg/system/$index"
done
[[ -n "$mime_dirs" ]] || fail "no shared MIME database in ${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
private=(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID
  -u XDG_MENU_PREFIX HOME="$xdg" XDG_DATA_HOME="$xdg/data" XDG_DATA_DIRS="$mime_dirs"
  XDG_CONFIG_HOME="$xdg/config" XDG_CONFIG_DIRS="$xdg/none")
# xdg-mime finds a file's type with mimetype (libfile-mimeinfo-perl, which
# most desktops have) when it runs, and with file otherwise: both are asked,
# the second with a PATH of every program but mimetype.
without_mimetype=$work/path-without-mimetype
mkdir -p "$without_mimetype"
IFS=: read -ra path_dirs <<< "$PATH"
for dir in "${path_dirs[@]}"; do
  [[ -d "$dir" ]] && ln -s "$dir"/* "$without_mimetype/" 2> /dev/null || true
done
rm -f "$without_mimetype/mimetype"
offered_for_pictures() {
  local bmp_type type offered
  bmp_type=$("${private[@]}" "$@" xdg-mime query filetype "$work/red.bmp") || fail "xdg-mime finds no type for a bitmap"
  for type in "$bmp_type" image/vnd.microsoft.icon image/emf image/wmf; do
    offered=$("${private[@]}" "$@" xdg-mime query default "$type")
    echo "$type: $offered"
    [[ "$offered" == "$id.desktop" ]] || fail "the entry is not offered for $type"
  done
}
if command -v mimetype > /dev/null; then
  echo "-- the types found by mimetype"
else
  echo "-- the types found by file (mimetype, of libfile-mimeinfo-perl, is not installed)"
fi
offered_for_pictures
echo "-- the types found by file"
offered_for_pictures PATH="$without_mimetype"

echo "== Debian package"
(cd "$build" && cpack -G DEB > /dev/null)
deb="$build/grafedit_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || fail "cpack made no $deb"
packaged=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[[ "$packaged" == "$installed" ]] || { diff <(echo "$installed") <(echo "$packaged") >&2 || true; fail "the package holds other files than the install"; }
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libqt6widgets6* ]] || fail "the package depends on no Qt Widgets: $depends"
# Save keeps access lists and extended attributes through these two.
for library in libacl1 libattr1; do
  [[ "$depends" == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done
echo "Depends: $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ "$recommends" == *qt6-wayland* ]] || fail "the package does not recommend qt6-wayland: $recommends"
[[ "$recommends" == *qt6-translations-l10n* ]] || fail "the package does not recommend qt6-translations-l10n: $recommends"
apt-get install --simulate -qq "$(realpath "$deb")" > /dev/null || fail "the package does not install"

echo "== the packaged programs start"
dpkg-deb -x "$deb" "$work/package"
info=$("$work/package/usr/bin/picture-tool" info "$work/red.bmp")
echo "picture-tool info: $info"
[[ "$info" == *'"width":1'* ]] || fail "the packaged picture-tool does not read a bitmap"
status=0
XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen timeout 3 "$work/package/usr/bin/grafedit" || status=$?
[[ $status -eq 124 ]] || fail "the packaged editor ended by itself (status $status) instead of running"
status=0
XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen timeout 3 "$work/package/usr/bin/grafedit" "$work/red.bmp" || status=$?
[[ $status -eq 124 ]] || fail "the packaged editor did not run with a file named (status $status)"
status=0
XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen "$work/package/usr/bin/grafedit" one.bmp two.bmp 2> /dev/null || status=$?
[[ $status -eq 2 ]] || fail "the packaged editor took two file names (status $status)"
grep -q '^License: Expat' "$work/package/usr/share/doc/grafedit/copyright" || fail "the package's copyright names no licence"

echo "== lintian"
lintian --fail-on error,warning --display-info "$deb"
echo "check-install: the install, the metadata and the package are in order"

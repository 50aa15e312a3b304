#!/usr/bin/env bash
# Builds the editor and every test for arm64 and runs the tests under qemu:
# an arm64 Debian root made with debootstrap and kept in build-arm64/root,
# Debian's aarch64 cross compilers building against it, and qemu's user
# emulation running what they build (binfmt_misc runs the programs that
# the tests start themselves). When this machine cannot fetch the arm64
# packages or the tools, it says so in one line and stops without failing;
# any other failure of the set-up, the build or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out=$top/${ARM64_BUILD:-build-arm64}
root=$out/root
build=$out/build
suite=bookworm
mirror=${ARM64_MIRROR:-http://deb.debian.org/debian}
# What the build and the tests need inside the root; a change to this list
# makes the root again.
root_packages=(
  libc6-dev libstdc++-12-dev
  qt6-base-dev qt6-qpa-plugins qt6-wayland libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev libpng-dev libacl1-dev libattr1-dev
  fonts-dejavu-core fonts-liberation2
)
# qemu 7.2 refuses the clone call with which QProcess starts a program.
qemu_major_needed=8
qemu=/usr/bin/qemu-aarch64-static

skip() {
  echo "test-arm64: SKIPPED: $*"
  exit 0
}
step() {
  echo "test-arm64: $* (after $SECONDS s)"
}

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# The major version of the installed qemu, or nothing where there is none
# yet: a missing or broken program is an answer here, never a failure.
qemu_major() {
  local version
  version=$("$qemu" --version 2>/dev/null) || return 0
  sed -nE '1s/.* version ([0-9]+).*/\1/p' <<<"$version"
}

# The host's cross compilers, debootstrap and a qemu new enough, from
# bookworm-backports where the release's own is older.
host_tools() {
  local log=$out/host-tools.log missing=()
  for p in crossbuild-essential-arm64 debootstrap; do installed "$p" || missing+=("$p"); done
  if [[ ${#missing[@]} -gt 0 ]]; then
    "${sudo[@]}" apt-get update -qq >>"$log" 2>&1 || true
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >>"$log" 2>&1 ||
      skip "cannot fetch the host's tools (${missing[*]}) from Debian's packages (see $log)"
  fi
  local major
  major=$(qemu_major)
  if [[ -z "$major" || "$major" -lt $qemu_major_needed ]]; then
    local backports=/etc/apt/sources.list.d/bookworm-backports.sources
    if ! grep -rqs "bookworm-backports" /etc/apt/sources.list /etc/apt/sources.list.d/; then
      printf '%s\n' "Types: deb" "URIs: $mirror" "Suites: bookworm-backports" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | "${sudo[@]}" tee "$backports" >/dev/null
    fi
    "${sudo[@]}" apt-get update -qq >>"$log" 2>&1 || true
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends -t bookworm-backports qemu-user-static >>"$log" 2>&1 ||
      skip "cannot fetch qemu-user-static $qemu_major_needed or later from bookworm-backports (see $log)"
    major=$(qemu_major)
    [[ -n "$major" && "$major" -ge $qemu_major_needed ]] ||
      skip "qemu-user-static $qemu_major_needed or later is not to be had here (found ${major:-none})"
  fi
}

# The kernel hands arm64 programs to qemu. The entry is opened when it is
# registered (flag F), so that it works inside the root too.
binfmt() {
  local dir=/proc/sys/fs/binfmt_misc entry=/proc/sys/fs/binfmt_misc/qemu-aarch64
  if [[ ! -e $dir/register ]]; then
    "${sudo[@]}" mount -t binfmt_misc binfmt_misc "$dir" 2>/dev/null ||
      skip "cannot run arm64 programs: binfmt_misc is not available and cannot be mounted"
  fi
  if [[ -e $entry ]]; then
    local interpreter
    interpreter=$(sed -n 's/^interpreter //p' "$entry")
    if grep -q '^enabled' "$entry" && grep -q '^flags:.*F' "$entry" &&
      "$interpreter" --version 2>/dev/null | grep -qE "version ([89]|[1-9][0-9])"; then
      return
    fi
    echo -1 | "${sudo[@]}" tee "$entry" >/dev/null  # an older qemu, or not opened at registration
  fi
  printf '%s' ":qemu-aarch64:M::\\x7f\\x45\\x4c\\x46\\x02\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\xb7\\x00:\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$qemu:F" |
    "${sudo[@]}" tee $dir/register >/dev/null ||
    skip "cannot run arm64 programs: registering qemu with binfmt_misc was refused"
}

# The arm64 root, made once and kept while its package list stays the same.
make_root() {
  local wanted="$suite ${root_packages[*]}"
  if [[ -f $out/root.done && "$(cat "$out/root.done")" == "$wanted" ]]; then return; fi
  # A set-up stopped half-way may leave /proc or /dev mounted inside the
  # root: those go first, and the removal never leaves the root's own disk.
  if [[ -d $root ]]; then
    { findmnt -rn -o TARGET | grep -F "$root/" || true; } | sort -r | while read -r mounted; do
      "${sudo[@]}" umount -l "$mounted"
    done
  fi
  "${sudo[@]}" rm -rf --one-file-system "$root" "$out/root.done"
  mkdir -p "$out"
  local includes
  includes=$(
    IFS=,
    echo "${root_packages[*]}"
  )
  "${sudo[@]}" debootstrap --arch=arm64 --foreign --variant=minbase --include="$includes" "$suite" "$root" "$mirror" \
    >"$out/debootstrap.log" 2>&1 || skip "cannot fetch the arm64 packages from $mirror (see $out/debootstrap.log)"
  # The second stage runs the root's own arm64 programs under qemu.
  if ! "${sudo[@]}" chroot "$root" /debootstrap/debootstrap --second-stage >>"$out/debootstrap.log" 2>&1; then
    tail -20 "$out/debootstrap.log" >&2
    echo "test-arm64: FAILED: the arm64 root could not be set up" >&2
    exit 1
  fi
  # Links such as libm.so name their library by an absolute path, which on
  # this machine leads out of the root: each is made relative, inside it.
  local link
  find "$root/usr/lib" "$root/usr/include" -type l -lname '/*' | while read -r link; do
    "${sudo[@]}" ln -sfnr "$root$(readlink "$link")" "$link"
  done
  echo "$wanted" >"$out/root.done"
}

# qemu looks for every absolute path in the root first, so the root's empty
# /proc and /sys would stand for the host's: a file dialog on /proc listed
# nothing. The root needs them only while it is made (its chroot).
uncover_host_folders() {
  local dir
  for dir in proc sys; do
    mountpoint -q "$root/$dir" || "${sudo[@]}" rmdir "$root/$dir" 2>/dev/null || true
  done
}

mkdir -p "$out"
host_tools
binfmt
make_root
uncover_host_folders
step "host tools and arm64 root ready"

export GRAFEDIT_ARM64_ROOT=$root
if [[ ! -f $build/build.ninja ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE="$top/scripts/arm64-toolchain.cmake" \
    -DGRAFEDIT_BENCH=OFF >"$out/configure.log" 2>&1 || {
    tail -30 "$out/configure.log" >&2
    echo "test-arm64: FAILED: configuring the arm64 build" >&2
    exit 1
  }
fi
if ! cmake --build "$build" -j "${JOBS:-$(nproc)}" >"$out/build.log" 2>&1; then
  grep -E 'error|FAILED' -A5 "$out/build.log" | head -60 >&2
  echo "test-arm64: FAILED: the arm64 build" >&2
  exit 1
fi
step "arm64 build done"

# qemu looks for the programs' loader, libraries and files in the root
# first, and so do the programs that the tests start; Qt's plugins are
# named outright, since Qt lists their folder before it opens any.
export QEMU_LD_PREFIX=$root
export QT_PLUGIN_PATH=$root/usr/lib/aarch64-linux-gnu/qt6/plugins
# Qt's Wayland client crashes now and then under qemu's user emulation,
# inside libwayland (wl_proxy_unref's reference count assertion), in about
# one suite run in 35 and in no particular test; natively it never does. The
# Wayland suites get three tries here, every other test one.
if ! scripts/run-tests.sh "$build" '' 'wayland' || ! RETRIES=3 scripts/run-tests.sh "$build" 'wayland'; then
  echo "test-arm64: FAILED: tests under qemu" >&2
  exit 1
fi
step "every arm64 test passed under qemu $(qemu_major)"

#!/usr/bin/env bash
# Runs a command on Qt's wayland platform under a private headless Wayland
# compositor (weston's headless backend, drawing with pixman), which ends
# with it. The compositor's socket lives in a runtime folder of its own, so
# nothing else reaches it. Where weston cannot start, prints one line and
# exits with 77, which the test runner counts as skipped.
set -euo pipefail
[[ $# -ge 1 ]] || { echo "usage: $0 command [argument...]" >&2; exit 2; }
skip=77
work=$(mktemp -d)
compositor=
cleanup() {
  if [[ -n $compositor ]]; then kill "$compositor" 2> /dev/null || true; wait "$compositor" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if ! command -v weston > /dev/null; then
  echo "on-weston: skipped: weston is not installed (scripts/install-deps.sh installs it)"
  exit $skip
fi
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=grafedit-wayland
# No idle time: the shell would otherwise blank and lock the screen in the
# middle of a long run. No configuration of the user's is read.
weston --backend=headless-backend.so --use-pixman --socket="$socket" --no-config --idle-time=0 \
  --width=1280 --height=1024 --log="$work/weston.log" > "$work/weston.out" 2>&1 &
compositor=$!
# The compositor takes connections once its socket exists; it answers them
# once it runs its event loop, after its shell is loaded.
waited=0
until [[ -S $XDG_RUNTIME_DIR/$socket ]]; do
  if ! kill -0 "$compositor" 2> /dev/null; then
    compositor=
    echo "on-weston: skipped: weston did not start: $(cat "$work/weston.log" "$work/weston.out" 2> /dev/null | grep -v '^$' | tail -n 1)"
    exit $skip
  fi
  if (( waited >= 1200 )); then
    echo "on-weston: skipped: weston made no socket within a minute"
    exit $skip
  fi
  sleep 0.05
  waited=$((waited + 1))
done
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
# The headless compositor has no seat, so no keyboard; Qt's Wayland text
# input then asks the missing keyboard for its input state at the first key
# and crashes. The tests' keys go to the widgets through Qt alone.
export QT_IM_MODULE=none
unset DISPLAY
status=0
"$@" || status=$?
exit $status

#!/usr/bin/env bash
# Runs a command on Qt's xcb platform against a private X server (Xvfb) of
# its own, which ends with it: popups, grabs, focus and window classes exist
# only on a real window system. Only this command holds the server's cookie.
set -euo pipefail
[[ $# -ge 1 ]] || { echo "usage: $0 command [argument...]" >&2; exit 2; }
work=$(mktemp -d)
server=
cleanup() {
  if [[ -n $server ]]; then kill "$server" 2> /dev/null || true; wait "$server" 2> /dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export XAUTHORITY=$work/Xauthority
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# The server takes every cookie in its file whatever display it names; the
# client's entry names the display once the server has chosen a free one.
touch "$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie"
mkfifo "$work/display"
Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -noreset -screen 0 1280x1024x24 \
  3> "$work/display" > "$work/server.log" 2>&1 &
server=$!
# The server writes its display number once it takes connections.
if ! read -r -t 60 display < "$work/display" || [[ -z $display ]]; then
  echo "on-xvfb: the X server did not start" >&2
  cat "$work/server.log" >&2
  exit 1
fi
xauth -q -f "$XAUTHORITY" add ":$display" MIT-MAGIC-COOKIE-1 "$cookie"
export DISPLAY=:$display QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit $status

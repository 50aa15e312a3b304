#!/usr/bin/env bash
# Runs a command on Qt's xcb platform against a private X server (Xvfb) of
# its own, which ends with it: popups, grabs, focus and window classes exist
# only on a real window system. Only this command holds the server's cookie.
# With --window-manager the server also runs a window manager (openbox),
# which frames, places and activates the windows as a desktop does.
set -euo pipefail
manager=0
if [[ ${1:-} == --window-manager ]]; then manager=1; shift; fi
[[ $# -ge 1 ]] || { echo "usage: $0 [--window-manager] command [argument...]" >&2; exit 2; }
work=$(mktemp -d)
server=
wm=
cleanup() {
  if [[ -n $wm ]]; then kill "$wm" 2> /dev/null || true; wait "$wm" 2> /dev/null || true; fi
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
# A private X server is no desktop session. Without a session bus, libdbus
# would start one for the server (dbus-launch's autolaunch, where dbus-x11
# is installed) and note it in ~/.dbus; the tests run with none, as on the
# offscreen platform, unless the caller gives one.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:}
if (( manager )) && ! command -v openbox > /dev/null; then
  echo "on-xvfb: skipped: openbox is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
if (( manager )); then
  # Its settings are its own defaults; what it writes stays in the work folder.
  XDG_CONFIG_HOME=$work/wm-config XDG_CACHE_HOME=$work/wm-cache XDG_DATA_HOME=$work/wm-data \
    openbox --sm-disable > "$work/wm.log" 2>&1 &
  wm=$!
  # A window manager names itself on the root window once it manages the
  # screen.
  waited=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id'; do
    if ! kill -0 "$wm" 2> /dev/null || (( waited >= 1200 )); then
      echo "on-xvfb: the window manager did not start" >&2
      cat "$work/wm.log" >&2
      exit 1
    fi
    sleep 0.05
    waited=$((waited + 1))
  done
  # On a new machine it frames no first window (it lacks a font cache it
  # then builds), which would be a test's: windows of its own go first,
  # one a second, until it lists one, and the list is empty again before
  # the command starts.
  framed=0
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    xmessage -name on-xvfb-probe -timeout 60 ready > /dev/null 2>&1 &
    probe=$!
    for wait in $(seq 20); do
      if xprop -root _NET_CLIENT_LIST 2> /dev/null | grep -q '0x'; then framed=1; break; fi
      sleep 0.05
    done
    kill "$probe" 2> /dev/null || true
    wait "$probe" 2> /dev/null || true
    (( framed )) && break
  done
  if (( ! framed )); then
    echo "on-xvfb: the window manager framed no window" >&2
    cat "$work/wm.log" >&2
    exit 1
  fi
  waited=0
  while xprop -root _NET_CLIENT_LIST 2> /dev/null | grep -q '0x' && (( waited < 1200 )); do
    sleep 0.05
    waited=$((waited + 1))
  done
fi
status=0
"$@" || status=$?
exit $status

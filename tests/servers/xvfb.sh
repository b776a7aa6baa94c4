#!/bin/bash
# A virtual X server for the tests that need a real display (the clipboard, the keyboard state),
# with xclip and xdotool to act on it as another program would.
#   xvfb.sh start DIR   creates DIR, starts Xvfb detached on a free display (Xvfb picks it),
#                       writes ":N" to DIR/display and makes DIR/xdg (0700) for XDG_RUNTIME_DIR
#   xvfb.sh stop DIR    stops the server started into DIR
set -euo pipefail
. "$(dirname "$0")/common.sh"

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
CMD=$1
DIR=$2

start() {
  need_package Xvfb xvfb
  need_package xclip xclip
  need_package xdotool xdotool
  mkdir -p "$DIR"
  mkdir -p -m 700 "$DIR/xdg"
  chmod 700 "$DIR/xdg"
  rm -f "$DIR/number"
  # Xvfb writes the display number it took once it accepts clients.
  setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$DIR/number" \
    </dev/null >>"$DIR/xvfb.log" 2>&1 &
  local pid=$! i=0
  while ! grep -q '[0-9]' "$DIR/number" 2>/dev/null; do
    if ! alive "$pid" || [ $i -ge 200 ]; then
      stop_pid "$pid"
      echo "Xvfb did not start; see $DIR/xvfb.log" >&2
      exit 1
    fi
    i=$((i + 1))
    sleep 0.05
  done
  echo "$pid" >"$DIR/server.pid"
  echo ":$(tr -dc 0-9 <"$DIR/number")" >"$DIR/display"
}

case $CMD in
  start) start ;;
  stop) stop_server ;;
  *) usage ;;
esac

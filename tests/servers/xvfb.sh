#!/bin/bash
# A virtual X server for the tests that need a real display (the clipboard, the keyboard state),
# with xclip and xdotool to act on it as another program would.
#   xvfb.sh start DIR   creates DIR, starts Xvfb detached on a free display, writes ":N" to
#                       DIR/display and makes DIR/xdg (0700) for XDG_RUNTIME_DIR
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
  # A display number of its own, from a wide range so that parallel tests rarely meet; one
  # taken meanwhile makes Xvfb end at once, and the next number is tried. A client's first
  # connection tells that the server is ready.
  local attempt n pid i
  for attempt in $(seq 1 20); do
    n=$((100 + RANDOM % 900))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    # -noreset: by default the server resets when its last client leaves (our readiness probe),
    # and a client connecting during the reset is refused.
    setsid Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset </dev/null >>"$DIR/xvfb.log" 2>&1 &
    pid=$!
    i=0
    while alive "$pid" && [ $i -lt 200 ]; do
      # The lock names the server that owns the display: ours, not one that won it meanwhile.
      if [ "$(tr -dc 0-9 <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ] &&
        DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1; then
        echo "$pid" >"$DIR/server.pid"
        echo ":$n" >"$DIR/display"
        return 0
      fi
      i=$((i + 1))
      sleep 0.05
    done
    stop_pid "$pid"
  done
  echo "Xvfb did not start; see $DIR/xvfb.log" >&2
  exit 1
}

case $CMD in
  start) start ;;
  stop) stop_server ;;
  *) usage ;;
esac

#!/bin/bash
# Takes docs/screenshot-main.png: the main window under Xvfb with two downloads in progress
# from a rate-limited loopback nginx.
#   scripts/screenshot-main.sh [OUTPUT.png]
# Builds nothing: run `make build` first. Needs Xvfb and ImageMagick (`make deps` installs them)
# and nginx (tests/servers/nginx.sh installs it when run as root).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
OUT=${1:-$ROOT/docs/screenshot-main.png}
MORVEX=$BUILD/src/app/morvex
WIDTH=1000
HEIGHT=640

[ -x "$MORVEX" ] || { echo "no $MORVEX: run 'make build' first" >&2; exit 1; }
for tool in Xvfb import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install xvfb imagemagick" >&2; exit 1; }
done

T=$(mktemp -d /tmp/morvex-shot.XXXXXX)
XVFB_PID=""
MORVEX_PID=""

# SIGTERM, up to 20 s for a clean end, then SIGKILL.
stop_pid() {
  local pid=$1 i=0
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  while kill -0 "$pid" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -ge 400 ]; then kill -KILL "$pid" 2>/dev/null; break; fi
    sleep 0.05
  done
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  stop_pid "$MORVEX_PID"
  "$ROOT/tests/servers/nginx.sh" stop "$T/nginx" || true
  stop_pid "$XVFB_PID"
  rm -rf "$T"
}
trap cleanup EXIT

# Waits up to 20 s for a command to succeed.
wait_for() {
  local i=0
  until "$@"; do
    i=$((i + 1))
    [ $i -ge 400 ] && { echo "timed out waiting for: $*" >&2; return 1; }
    sleep 0.05
  done
}

# Xvfb picks a free display itself and writes its number.
Xvfb -displayfd 3 -screen 0 "${WIDTH}x${HEIGHT}x24" -nolisten tcp 3>"$T/display" 2>"$T/xvfb.log" &
XVFB_PID=$!
wait_for test -s "$T/display"
DISPLAY=:$(head -n 1 "$T/display")

"$ROOT/tests/servers/nginx.sh" start "$T/nginx" >/dev/null
PORT=$(cat "$T/nginx/port")
FILES=(debian-12.8.0-amd64-netinst.iso big-buck-bunny-1080p.mkv)
truncate -s 40M "$T/nginx/www/files/${FILES[0]}"
truncate -s 25M "$T/nginx/www/files/${FILES[1]}"

mkdir -p "$T/home" "$T/down" "$T/xdg"
chmod 700 "$T/xdg"
{
  echo '<?xml version="1.0"?>'
  echo '<Options Version="1.0">'
  echo " <DownloadDir>$T/down/</DownloadDir>"
  echo ' <StartMinimized>0</StartMinimized>'
  echo " <MainWidth>$((WIDTH - 20))</MainWidth>"
  echo " <MainHeight>$((HEIGHT - 20))</MainHeight>"
  echo ' <MainTop>10</MainTop>'
  echo ' <MainLeft>10</MainLeft>'
  echo ' <BarWidth>150</BarWidth>'
  echo ' <DownloadsWeb>'
  for name in "${FILES[@]}"; do
    echo '  <Download Type="Http" Status="1">'
    echo "   <Url>http://127.0.0.1:$PORT/slow/$name</Url>"
    echo '  </Download>'
  done
  echo ' </DownloadsWeb>'
  echo '</Options>'
} >"$T/home/options.xml"
# Not a first start: no welcome balloon.
printf '<?xml version="1.0"?>\r\n<Registry>\r\n <FirstLaunch>0</FirstLaunch>\r\n</Registry>\r\n' \
  >"$T/home/registry.xml"

DISPLAY=$DISPLAY XDG_RUNTIME_DIR=$T/xdg "$MORVEX" --home "$T/home" >"$T/morvex.out" 2>&1 &
MORVEX_PID=$!
wait_for grep -qs "Application Launched" "$T/home/morvex.log"
# Long enough for the speed, the time left and the graph to settle.
sleep 15
mkdir -p "$(dirname "$OUT")"
DISPLAY=$DISPLAY import -window root "$OUT"
echo "screenshot: $OUT"

#!/bin/bash
# Takes docs/screenshot-main.png: the main window under Xvfb with two downloads in progress
# from a rate-limited loopback nginx.
#   scripts/screenshot-main.sh [OUTPUT.png]
# Builds nothing: run `make build` first. Needs Xvfb and ImageMagick (`make deps` installs them)
# and nginx (tests/servers/nginx.sh installs it when run as root).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$ROOT/docs/screenshot-main.png}
WIDTH=1000
HEIGHT=640
. "$ROOT/scripts/xvfb-session.sh"
need_tools Xvfb import

start_xvfb "$WIDTH" "$HEIGHT"
start_morvex "<MainWidth>$((WIDTH - 20))</MainWidth>" "<MainHeight>$((HEIGHT - 20))</MainHeight>" \
  '<MainTop>10</MainTop>' '<MainLeft>10</MainLeft>' '<BarWidth>150</BarWidth>'
# Long enough for the speed, the time left and the graph to settle.
sleep 15
mkdir -p "$(dirname "$OUT")"
import -window root "$OUT"
echo "screenshot: $OUT"

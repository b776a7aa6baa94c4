#!/bin/bash
# Takes the screenshots of the README under Xvfb, each a PNG in DIR (default docs/screenshots/):
#   main.png                 the main window at its default 620x450, downloads in progress
#   options-<page>.png       pages of the options dialog (see OPTION_PAGES)
#   scripts/screenshots.sh [DIR]
# Builds nothing: run `make build` first. Needs Xvfb, xdotool and ImageMagick (`make deps`) and
# nginx (tests/servers/nginx.sh installs it when run as root).
# Another window is one more `shot` call below, once the window is open (see shot_options).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
OUT=${1:-$ROOT/docs/screenshots}
MORVEX=$BUILD/src/app/morvex

# "file name|tree path|rows below Interface in the expanded tree"
OPTION_PAGES=(
  "options-interface|Interface|0"
  "options-connections-http-proxy|Connections - HTTP - Proxy|14"
  "options-remote-control-http|Remote Control - HTTP|18"
  "options-remote-control-email|Remote Control - Email|19"
)

[ -x "$MORVEX" ] || { echo "no $MORVEX: run 'make build' first" >&2; exit 1; }
for tool in Xvfb import convert xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run 'make deps'" >&2; exit 1; }
done

T=$(mktemp -d /tmp/morvex-shots.XXXXXX)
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
  "$ROOT/tests/servers/nginx.sh" stop "$T/nginx" >/dev/null 2>&1 || true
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

# The visible window whose title matches the pattern (the first one).
window_id() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# shot FILE TITLE-PATTERN: the window as it is drawn, refused when it came out blank.
shot() {
  local file="$OUT/$1.png" id
  wait_for test -n "$(window_id "$2")"
  id=$(window_id "$2")
  import -window "$id" "$file"
  if [ "$(convert "$file" -format '%[fx:standard_deviation>0]' info:)" != 1 ]; then
    echo "$file is blank" >&2
    return 1
  fi
  echo "screenshot: $file"
}

# shot_options FILE ROWS: the options dialog on the page ROWS below the first one.
shot_options() {
  local id
  id=$(window_id '^Options$')
  xdotool windowfocus --sync "$id" key Home
  [ "$2" -eq 0 ] || xdotool key --repeat "$2" --delay 20 Down
  sleep 0.5
  shot "$1" '^Options$'
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$T/display" 2>"$T/xvfb.log" &
XVFB_PID=$!
wait_for test -s "$T/display"
export DISPLAY=:$(head -n 1 "$T/display")
export HOME=$T XDG_RUNTIME_DIR=$T/xdg XDG_CONFIG_HOME=$T/config XDG_DATA_HOME=$T/data

"$ROOT/tests/servers/nginx.sh" start "$T/nginx" >/dev/null
PORT=$(cat "$T/nginx/port")
FILES=(debian-12.8.0-amd64-netinst.iso big-buck-bunny-1080p.mkv)
truncate -s 40M "$T/nginx/www/files/${FILES[0]}"
truncate -s 25M "$T/nginx/www/files/${FILES[1]}"

mkdir -p "$T/home" "$T/down" "$OUT"
mkdir -m 700 "$T/xdg"
{
  echo '<?xml version="1.0"?>'
  echo '<Options Version="1.0">'
  echo " <DownloadDir>$T/down/</DownloadDir>"
  echo ' <StartMinimized>0</StartMinimized>'
  echo ' <DropVisible>0</DropVisible>'
  echo ' <Proxies>'
  echo '  <Http Current="">'
  echo '   <Proxy Host="proxy.example.com" Port="3128" User="me" Pass="secret"/>'
  echo '  </Http>'
  echo '  <Ftp Current=""/>'
  echo ' </Proxies>'
  echo ' <PopAccounts>'
  echo '  <Account Host="mail.example.com" Port="995" User="me" Pass="" APop="0" Tls="-1"/>'
  echo ' </PopAccounts>'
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

"$MORVEX" --home "$T/home" >"$T/morvex.out" 2>&1 &
MORVEX_PID=$!
wait_for grep -qs "Application Launched" "$T/home/morvex.log"
# Long enough for the speed and the time left to show.
sleep 6
shot main '^Morvex'

"$MORVEX" --home "$T/home" --options
for page in "${OPTION_PAGES[@]}"; do
  IFS='|' read -r file _ rows <<<"$page"
  shot_options "$file" "$rows"
done

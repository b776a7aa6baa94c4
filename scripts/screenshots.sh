#!/bin/bash
# Takes the screenshots of the README under Xvfb with a window manager and a system tray, each a
# PNG in DIR (default docs/screenshots/):
#   first-run.png, first-start.png
#                            a new user's first start in a fresh home: the first-run questions
#                            and the window behind them
#   main.png                 the main window at its default size, downloads in progress
#   add.png                  the add dialog for a URL handed over
#   options-<page>.png       pages of the options dialog (see OPTION_PAGES)
#   search.png, ftp-explorer.png, http-explorer.png, wizard-*.png
#                            drawn by the windows' own tests against nginx and vsftpd
#   statistics.png, about.png, categories.png
#                            drawn by their windows' test
#   scripts/screenshots.sh [DIR]
# Builds nothing: run `make build` first. Needs Xvfb, xdotool, ImageMagick, openbox and trayer
# (`make deps`) and nginx (tests/servers/nginx.sh installs it when run as root).
# Another window is one more `shot` call below, once the window is open (see shot_options).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$ROOT/docs/screenshots}
. "$ROOT/scripts/xvfb-session.sh"
need_tools Xvfb import convert xdotool openbox trayer

# "file name|tree path|rows below Interface in the expanded tree"
OPTION_PAGES=(
  "options-interface|Interface|0"
  "options-connections-http-proxy|Connections - HTTP - Proxy|14"
  "options-remote-control-http|Remote Control - HTTP|18"
  "options-remote-control-email|Remote Control - Email|19"
)

# The visible window whose title matches the pattern (the first one).
window_id() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

window_shown() {
  [ -n "$(window_id "$1")" ]
}

# shot FILE TITLE-PATTERN: the window as it is drawn, refused when it came out blank.
shot() {
  local file="$OUT/$1.png" id
  wait_for window_shown "$2"
  id=$(window_id "$2")
  import -window "$id" "$file"
  if [ "$(convert "$file" -format '%[fx:standard_deviation>0]' info:)" != 1 ]; then
    echo "$file is blank" >&2
    return 1
  fi
  echo "screenshot: $file"
}

# shot_screen FILE: the whole screen, window manager, tray and all.
shot_screen() {
  import -window root "$OUT/$1.png"
  echo "screenshot: $OUT/$1.png"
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

mkdir -p "$OUT"
start_desktop
# A new user's first start: HOME is inside $T, so the default home is a fresh one.
"$MORVEX" >"$T/first.out" 2>&1 &
FIRST_PID=$!
shot first-run '^Welcome to Morvex$'
# Drawn before the whole screen is taken.
sleep 1
shot_screen first-start
stop_pid "$FIRST_PID"

# The main window at its default size; a proxy and a mail account for their pages.
start_morvex '<DropVisible>0</DropVisible>' '<MonitorPrompt>-1</MonitorPrompt>' \
  '<Proxies><Http Current=""><Proxy Host="proxy.example.com" Port="3128" User="me" Pass="secret"/></Http><Ftp Current=""/></Proxies>' \
  '<PopAccounts><Account Host="mail.example.com" Port="995" User="me" Pass="" APop="0" Tls="-1"/></PopAccounts>'
# Long enough for the speed and the time left to show.
sleep 6
shot main '^Morvex'

# A URL handed over as a browser would: the add dialog asks, and Escape answers it.
"$MORVEX" --home "$T/home" "http://127.0.0.1:$(cat "$T/nginx/port")/files/setup.run" \
  >"$T/add.out" 2>&1 &
ADD_PID=$!
shot add '^Download a file with Morvex$'
xdotool windowfocus --sync "$(window_id '^Download a file with Morvex$')" key Escape
stop_pid "$ADD_PID"

"$MORVEX" --home "$T/home" --options
for page in "${OPTION_PAGES[@]}"; do
  IFS='|' read -r file _ rows <<<"$page"
  shot_options "$file" "$rows"
done

# Windows that need a server: their tests draw them on this display and keep the pictures.
MORVEX_SCREENSHOT_DIR=$OUT QT_QPA_PLATFORM=xcb "$BUILD/tests/ui_integration_tests" \
  --gtest_filter='SearchTest.Screenshot:ExplorersTest.Screenshots' >/dev/null
MORVEX_SCREENSHOT_DIR=$OUT QT_QPA_PLATFORM=xcb "$BUILD/tests/ui_unit_tests" \
  --gtest_filter='NewJobWizardTest.EveryPageShows:InfoWindowsTest.Screenshots' >/dev/null
ls "$OUT"/{search,ftp-explorer,http-explorer,wizard-*,statistics,about,categories}.png

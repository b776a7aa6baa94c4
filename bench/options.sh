#!/bin/bash
# Time to open the options dialog with 10,000 downloads listed: morvex on Xvfb, the dialog asked
# for by a second instance (`morvex --options`), timed from that command to the dialog's window
# on the display, then closed with Escape; the median of RUNS openings, written as the section
# "## Options dialog with 10,000 downloads" of bench/RESULTS.md (replacing an older one).
#   bench/options.sh BUILD_DIR
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/section.sh"
LISTED=${LISTED:-10000}
RUNS=${RUNS:-9}
need_package Xvfb xvfb
need_package xdotool xdotool

WORK=$(mktemp -d /tmp/morvex-bench-options.XXXXXX)
MORVEX_PID=
cleanup() {
  [ -n "$MORVEX_PID" ] && kill "$MORVEX_PID" 2>/dev/null && wait "$MORVEX_PID" 2>/dev/null
  "$ROOT/tests/servers/xvfb.sh" stop "$WORK/xvfb" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
"$ROOT/tests/servers/xvfb.sh" start "$WORK/xvfb" >/dev/null
export DISPLAY=$(cat "$WORK/xvfb/display") XDG_RUNTIME_DIR=$WORK/xvfb/xdg HOME=$WORK
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data

mkdir -p "$WORK/home" "$WORK/down"
{
  echo '<Options Version="1.0">'
  echo " <DownloadDir>$WORK/down/</DownloadDir>"
  echo ' <StartMinimized>0</StartMinimized>'
  echo ' <MaxWebFiles>0</MaxWebFiles>'
  echo ' <DetailLog>-1</DetailLog>'
  echo ' <DownloadsWeb>'
  for n in $(seq "$LISTED"); do
    echo "  <Download Type=\"Http\" Status=\"1\"><Url>http://127.0.0.1:9/file$n.zip</Url></Download>"
  done
  echo ' </DownloadsWeb>'
  echo '</Options>'
} >"$WORK/home/options.xml"
"$MORVEX" --home "$WORK/home" >"$WORK/morvex.out" 2>&1 &
MORVEX_PID=$!
# The hand-over socket appears once the window is up.
for _ in $(seq 1200); do
  [ -S "$WORK/home/morvex.sock" ] && break
  sleep 0.05
done
[ -S "$WORK/home/morvex.sock" ] || { echo "morvex did not start" >&2; exit 1; }

: >"$WORK/times"
for run in $(seq "$RUNS"); do
  start=$(date +%s.%N)
  "$MORVEX" --home "$WORK/home" --options
  id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Options$' | head -n 1)
  end=$(date +%s.%N)
  echo "$start $end" | awk '{printf "%.3f\n", $2 - $1}' >>"$WORK/times"
  xdotool windowfocus --sync "$id" key Escape
  for _ in $(seq 400); do
    [ "$(grep -c "Closed Form TfoOptions" "$WORK/home/morvex.log")" -ge "$run" ] && break
    sleep 0.05
  done
done
median=$(sort -n "$WORK/times" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
range=$(sort -n "$WORK/times" | awk 'NR==1{lo=$1} {hi=$1} END {print lo "-" hi}')
SECTION=$WORK/section.md
{
  echo "## Options dialog with 10,000 downloads"
  echo
  echo "- from \`morvex --options\` (a second instance handing the request over) to the dialog's"
  echo "  window on the display, $LISTED downloads listed: median $median s over $RUNS openings"
  echo "  (all: $range s), closed with Escape between them"
  echo
  echo "Command: \`RUNS=$RUNS bench/options.sh $BUILD\` (Xvfb, MaxWebFiles 0 so that nothing starts)."
} >"$SECTION"
replace_section "## Options dialog with 10,000 downloads" "$SECTION" "$RESULTS"
cat "$SECTION"

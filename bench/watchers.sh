#!/bin/bash
# The watchers, which run all day:
#   (m) one check of a 2,000-message mailbox on Dovecot (STAT, UIDL, TOP n 0 of each, QUIT) by
#       morvex --headless, beside a python3 poplib script doing the same work; goal <= 1.5 x
#   (p) the popup killer's CPU over 60 s among 300 Chromium windows on Xvfb, against the same
#       Morvex with the killer off
# Usage: bench/watchers.sh BUILD_DIR   (prints the tables; RUNS rounds, median of (m))
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
MORVEX=$BUILD/src/app/morvex
RUNS=${RUNS:-3}
SERVERS=$ROOT/tests/servers
. "$SERVERS/common.sh"

WORK=$(mktemp -d /tmp/morvex-watchers.XXXXXX)
chmod 755 "$WORK"
MORVEX_PID=""
cleanup() {
  [ -n "$MORVEX_PID" ] && kill "$MORVEX_PID" 2>/dev/null || true
  [ -n "${WINDOWS_PID:-}" ] && kill "$WINDOWS_PID" 2>/dev/null || true
  "$SERVERS/dovecot.sh" stop "$WORK/dovecot" >/dev/null 2>&1 || true
  "$SERVERS/xvfb.sh" stop "$WORK/xvfb" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

now() { date +%s.%N; }
# Waits until the log holds the text; prints the moment it was seen.
await_log() {
  local log=$1 text=$2 i=0
  until grep -qF "$text" "$log" 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 60000 ] || { echo "gave up waiting for: $text" >&2; exit 1; }
    sleep 0.005
  done
  now
}
start_morvex() {  # $1 = options body
  rm -rf "$WORK/home"; mkdir -p "$WORK/home" "$WORK/down"
  printf '<Options Version="1.0">\n <DownloadDir>%s/down/</DownloadDir>\n <DetailLog>-1</DetailLog>\n%s\n</Options>\n' \
    "$WORK" "$1" >"$WORK/home/options.xml"
  HOME=$WORK "$MORVEX" --headless --home "$WORK/home" >/dev/null 2>&1 &
  MORVEX_PID=$!
}
stop_morvex() { kill "$MORVEX_PID"; wait "$MORVEX_PID" 2>/dev/null || true; MORVEX_PID=""; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# ---------------------------------------------------------------- (m) a 2,000-message mailbox
"$SERVERS/dovecot.sh" start "$WORK/dovecot" >/dev/null
PORT=$(cat "$WORK/dovecot/port")
python3 - "$WORK/dovecot/mail/alice/new" <<'PY'
import os, sys
box = sys.argv[1]
for n in range(2000):
    path = os.path.join(box, "%d.M%dP1.bench" % (1000000000 + n, n))
    with open(path, "w") as f:
        f.write("From: Friend %d <friend%d@example.test>\nTo: alice@test\nSubject: Message %d\n"
                "Date: Sun, 01 Mar 2026 12:00:00 +0000\nMessage-ID: <%d@bench>\n\n%s" %
                (n, n, n, n, ("line of the body %d\n" % n) * 40))
    os.chown(path, 65534, 65534)
PY
cat >"$WORK/pop-check.py" <<'PY'
import poplib, sys, time
start = time.monotonic()
c = poplib.POP3("127.0.0.1", int(sys.argv[1]), timeout=60)
c.user("alice"); c.pass_("alice-pw")
count = c.stat()[0]
c.uidl()
for n in range(1, count + 1):
    c.top(n, 0)
c.quit()
print("%.3f" % (time.monotonic() - start))
PY
# The password "alice-pw" as options.xml stores it (scrambled).
ACCOUNT="<PopEnable>-1</PopEnable><PopAccounts><Account Host=\"127.0.0.1\" Port=\"$PORT\" User=\"alice\" Pass=\"CjQjMjJjCjNfJkRk\"/></PopAccounts>"
: >"$WORK/python" ; : >"$WORK/morvex"
for _ in $(seq "$RUNS"); do
  python3 "$WORK/pop-check.py" "$PORT" >>"$WORK/python"
  start_morvex "$ACCOUNT"
  launched=$(await_log "$WORK/home/morvex.log" "Application Launched")
  ended=$(await_log "$WORK/home/morvex.log" "MAIL: Check ended")
  stop_morvex
  echo "$ended - $launched" | bc -l | xargs printf '%.3f\n' >>"$WORK/morvex"
done
PY_WALL=$(median <"$WORK/python")
MX_WALL=$(median <"$WORK/morvex")
echo "## (m) One check of 2,000 messages (STAT, UIDL, TOP n 0 each; median of $RUNS)"
echo
echo "| client | wall s | runs |"
echo "|---|---|---|"
echo "| python3 poplib | $PY_WALL | $(tr '\n' ' ' <"$WORK/python")|"
echo "| morvex (launch to check end) | $MX_WALL | $(tr '\n' ' ' <"$WORK/morvex")|"
echo
echo "Ratio: $(echo "$MX_WALL / $PY_WALL" | bc -l | xargs printf '%.2f') (goal <= 1.5)"
echo

# ---------------------------------------------------------------- (p) popup killer CPU
"$SERVERS/xvfb.sh" start "$WORK/xvfb" >/dev/null
export DISPLAY
DISPLAY=$(cat "$WORK/xvfb/display")
# 300 Chromium windows through libX11 (ctypes), none of them a popup, held while measured.
python3 - <<'PY' &
import ctypes, ctypes.util, time
x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                  ctypes.c_ulong]
class ClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_char_p), ("res_class", ctypes.c_char_p)]
x.XSetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ClassHint)]
x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)
hint = ClassHint(b"chromium", b"Chromium")
for n in range(300):
    w = x.XCreateSimpleWindow(d, root, n % 50, n % 40, 900, 700, 0, 0, 0)
    x.XSetClassHint(d, w, ctypes.byref(hint))
    x.XStoreName(d, w, b"Page %d - Chromium" % n)
    x.XMapWindow(d, w)
x.XFlush(d)
time.sleep(3600)
PY
WINDOWS_PID=$!
sleep 2
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
measure() {  # $1 = options body; prints CPU seconds over 60 s
  start_morvex "$1"
  await_log "$WORK/home/morvex.log" "Application Launched" >/dev/null
  local before after
  before=$(ticks "$MORVEX_PID")
  sleep 60
  after=$(ticks "$MORVEX_PID")
  stop_morvex
  echo "($after - $before) / $(getconf CLK_TCK)" | bc -l | xargs printf '%.2f'
}
ON=$(measure "<PopupExplorer>-1</PopupExplorer><PopupHeuristic>-1</PopupHeuristic><PopupTitles><Item Value=\"*casino*\"/></PopupTitles>")
OFF=$(measure "<PopupExplorer>0</PopupExplorer><PopupNetscape>0</PopupNetscape><PopupOpera>0</PopupOpera>")
echo "## (p) Popup killer: CPU over 60 s with 300 Chromium windows on Xvfb"
echo
echo "| morvex --headless | CPU s in 60 s | share of one core |"
echo "|---|---|---|"
echo "| killer on | $ON | $(echo "$ON / 60 * 100" | bc -l | xargs printf '%.1f')% |"
echo "| killer off | $OFF | $(echo "$OFF / 60 * 100" | bc -l | xargs printf '%.1f')% |"

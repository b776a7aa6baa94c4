# Sourced by the screenshot scripts once they have set ROOT: the built morvex ($MORVEX), a
# temporary directory $T removed at the end with everything started into it, and the helpers
# below. Builds nothing: `make build` first.
BUILD=${BUILD:-$ROOT/build}
MORVEX=$BUILD/src/app/morvex
[ -x "$MORVEX" ] || { echo "no $MORVEX: run 'make build' first" >&2; exit 1; }

T=$(mktemp -d /tmp/morvex-shot.XXXXXX)
XVFB_PID=""
WM_PID=""
TRAY_PID=""
MORVEX_PID=""

# need_tools TOOL...: each on PATH, or the script ends saying how to get it.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run 'make deps'" >&2; exit 1; }
  done
}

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
  stop_pid "$TRAY_PID"
  stop_pid "$WM_PID"
  stop_pid "$XVFB_PID"
  [ ! -f "$T/x/server.pid" ] || "$ROOT/tests/servers/xvfb.sh" stop "$T/x" >/dev/null 2>&1 || true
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

# start_xvfb WIDTH HEIGHT: a display of that size (Xvfb picks a free number itself), exported
# with the user's directories inside $T, so nothing reaches the real home.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x$2x24" -nolisten tcp 3>"$T/display" 2>"$T/xvfb.log" &
  XVFB_PID=$!
  wait_for test -s "$T/display"
  DISPLAY=:$(head -n 1 "$T/display")
  mkdir -m 700 "$T/xdg"
  export DISPLAY HOME=$T XDG_RUNTIME_DIR=$T/xdg XDG_CONFIG_HOME=$T/config XDG_DATA_HOME=$T/data
}

# start_desktop: a 1280x800 display as the window tests get it (tests/servers/xvfb.sh), with a
# window manager (openbox) and a system tray (trayer), the user's directories inside $T.
start_desktop() {
  "$ROOT/tests/servers/xvfb.sh" start "$T/x" >/dev/null
  DISPLAY=$(cat "$T/x/display")
  export DISPLAY HOME=$T XDG_RUNTIME_DIR=$T/x/xdg XDG_CONFIG_HOME=$T/config XDG_DATA_HOME=$T/data
  openbox >"$T/openbox.log" 2>&1 &
  WM_PID=$!
  trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 \
    >"$T/trayer.log" 2>&1 &
  TRAY_PID=$!
  wait_for tray_up
}

tray_up() {
  [ -n "$(xdotool search --class trayer 2>/dev/null)" ]
}

# start_morvex OPTIONS-LINES...: a loopback nginx serving two large files slowly, and morvex
# with a home that downloads them, the given lines added to its options.xml; returns once the
# window is up.
start_morvex() {
  local port name line
  "$ROOT/tests/servers/nginx.sh" start "$T/nginx" >/dev/null
  port=$(cat "$T/nginx/port")
  truncate -s 40M "$T/nginx/www/files/debian-12.8.0-amd64-netinst.iso"
  truncate -s 25M "$T/nginx/www/files/big-buck-bunny-1080p.mkv"
  mkdir -p "$T/home" "$T/down"
  {
    echo '<?xml version="1.0"?>'
    echo '<Options Version="1.0">'
    echo " <DownloadDir>$T/down/</DownloadDir>"
    echo ' <StartMinimized>0</StartMinimized>'
    for line in "$@"; do echo " $line"; done
    echo ' <DownloadsWeb>'
    for name in debian-12.8.0-amd64-netinst.iso big-buck-bunny-1080p.mkv; do
      echo '  <Download Type="Http" Status="1">'
      echo "   <Url>http://127.0.0.1:$port/slow/$name</Url>"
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
  # The hand-over socket appears once the window is up.
  wait_for test -S "$T/home/morvex.sock"
}

#!/bin/bash
# Remote administration under load: a 1 GiB download from a loopback nginx alone, then again
# while a client fetches a page listing 10,000 downloads in a loop (the tables are built on the
# main thread, which also runs the transfers' bookkeeping): the throughput ratio (goal >= 0.9)
# and the median page time, written as the section "## Remote administration under load" of
# bench/RESULTS.md (replacing an older one).
#   bench/remote.sh BUILD_DIR
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/section.sh"
LISTED=${LISTED:-10000}

WORK=$(mktemp -d /tmp/morvex-bench-remote.XXXXXX)
SERVER=$WORK/nginx
MORVEX_PID=
cleanup() {
  [ -n "$MORVEX_PID" ] && kill "$MORVEX_PID" 2>/dev/null && wait "$MORVEX_PID" 2>/dev/null
  "$ROOT/tests/servers/nginx.sh" stop "$SERVER" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
"$ROOT/tests/servers/nginx.sh" start "$SERVER" >/dev/null
NGINX_PORT=$(cat "$SERVER/port")
head -c 1073741824 /dev/urandom > "$SERVER/www/files/1g.bin"
SUM=$(sha256sum < "$SERVER/www/files/1g.bin" | cut -d' ' -f1)
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

# A home whose web list holds LISTED paused downloads, with the server on PORT.
make_home() {
  local home=$WORK/home
  rm -rf "$home" "$WORK/out"; mkdir -p "$home" "$WORK/out"
  printf 'S3cret\n' | HOME=$WORK "$MORVEX" --home "$home" --set-remote-password >/dev/null
  python3 - "$home/options.xml" "$PORT" "$WORK/out" "$LISTED" <<'PY'
import re, sys
path, port, out, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
s = open(path).read()
rows = "".join(
    f' <Download Type="Http" Status="3" RoundRobin="1" StartPoint="" Resumable="0">'
    f'<Filename>{out}/listed{i}.bin</Filename><Url>http://127.0.0.1:1/listed{i}.bin</Url>'
    f'</Download>\n' for i in range(count))
extra = (f" <RemoteEnable>-1</RemoteEnable>\n <RemotePort>{port}</RemotePort>\n"
         f" <DownloadDir>{out}/</DownloadDir>\n <UseLog>-1</UseLog>\n"
         f" <DownloadsWeb>\n{rows} </DownloadsWeb>\n")
s = s.replace("</Options>", extra + "</Options>")
open(path, "w").write(s)
PY
}

# Seconds from the add request to the finished file, with or without the page loop.
run() {  # $1 = with_pages (0/1)
  make_home
  HOME=$WORK "$MORVEX" --headless --home "$WORK/home" > "$WORK/morvex.out" 2>&1 &
  MORVEX_PID=$!
  for _ in $(seq 300); do grep -q 'REMOTE: Listening' "$WORK/home/morvex.log" 2>/dev/null && break; sleep 0.1; done
  : > "$WORK/pages"
  local loop=
  if [ "$1" = 1 ]; then
    ( while true; do
        curl -s -o /dev/null -w '%{time_total}\n' -u TurnOver:S3cret "http://127.0.0.1:$PORT/" >> "$WORK/pages"
      done ) &
    loop=$!
    sleep 1
  fi
  local start end
  start=$(date +%s.%N)
  curl -s -o /dev/null -u TurnOver:S3cret \
    "http://127.0.0.1:$PORT/?action=add&url=http%3A%2F%2F127.0.0.1%3A$NGINX_PORT%2Ffiles%2F1g.bin"
  for _ in $(seq 6000); do grep -q 'DOWNLOAD: Finished' "$WORK/home/morvex.log" && break; sleep 0.05; done
  end=$(date +%s.%N)
  [ -n "$loop" ] && kill "$loop" && wait "$loop" 2>/dev/null || true
  [ "$(sha256sum < "$WORK/out/1g.bin" | cut -d' ' -f1)" = "$SUM" ] || echo "1g.bin differs!" >&2
  kill "$MORVEX_PID"; wait "$MORVEX_PID" || true; MORVEX_PID=
  echo "$end - $start" | bc -l
}

# Alternating rounds (each after the previous file is written back), medians of each.
median_of() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
: > "$WORK/alone"; : > "$WORK/loaded"; : > "$WORK/allpages"
for _ in $(seq "${RUNS:-3}"); do
  sync; run 0 >> "$WORK/alone"
  sync; run 1 >> "$WORK/loaded"; cat "$WORK/pages" >> "$WORK/allpages"
done
alone=$(median_of < "$WORK/alone")
loaded=$(median_of < "$WORK/loaded")
pages=$(wc -l < "$WORK/allpages")
median=$(median_of < "$WORK/allpages")
SECTION=$WORK/section.md
{
  echo "## Remote administration under load"
  echo
  printf -- '- 1 GiB alone: %.2f s; while a client fetches the page in a loop: %.2f s (medians of %s\n' \
    "$alone" "$loaded" "${RUNS:-3}"
  printf '  alternating rounds); throughput ratio %.2f (goal >= 0.9)\n' "$(echo "$alone / $loaded" | bc -l)"
  printf -- '- pages of %s listed downloads fetched during the loaded runs: %s, median %s s\n' \
    "$LISTED" "$pages" "$median"
  echo
  echo "Command: \`RUNS=${RUNS:-3} bench/remote.sh $BUILD\` (nginx on loopback, \`morvex --headless\` with"
  echo "the Default theme, curl fetching \`/\` with the login in a loop)."
} >"$SECTION"
replace_section "## Remote administration under load" "$SECTION" "$RESULTS"
cat "$SECTION"

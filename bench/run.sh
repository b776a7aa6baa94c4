#!/bin/bash
# Side-by-side benchmarks: HTTP on a loopback nginx (Morvex --once against aria2c, axel, curl
# and wget), then FTP (bench/ftp.sh), yEnc decoding (bench/yenc.sh), the remote administration
# under load (bench/remote.sh), NZB (bench/nzb.sh) and a site crawl (bench/crawl.sh), written to
# bench/RESULTS.md with the exact commands.
#   (a) a 1 GiB file, unthrottled: wall time, user+sys CPU, peak RSS
#   (b) a 200 MiB file with a per-connection limit_rate of 20m and 4 parts: wall time against
#       the ideal 200 MiB / (4 x 20 MiB/s) = 2.5 s
#   (c) Morvex's own speed cap
#   (d) the 1 GiB file of (a) over https (Morvex against aria2c, curl and wget)
#   (s) the 1 GiB file of (a) on one connection (HttpSplit 1) against the same tools on one
# The tools take turns within each of RUNS rounds, so a load that comes and goes on the machine
# falls on all of them alike.
# Usage: bench/run.sh BUILD_DIR [SECTIONS]   (run by `make bench`)
#   SECTIONS, e.g. "d" or "ad": only those, their tables printed and RESULTS.md left alone.
#   MORVEX_BASE=PATH adds a row "morvex-base" for another morvex binary to (a), (d) and (s).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
SECTIONS=${2:-abcds}
MORVEX=$BUILD/src/app/morvex
RUNS=${RUNS:-3}
WORKERS=$(nproc)
wanted() { [[ $SECTIONS == *$1* ]]; }

# need_package (installs a missing tool as root, or prints the apt-get line).
. "$ROOT/tests/servers/common.sh"
for tool in aria2c:aria2 axel:axel curl:curl wget:wget /usr/bin/time:time; do need_package "${tool%%:*}" "${tool##*:}"; done

WORK=$(mktemp -d /tmp/morvex-bench.XXXXXX)
SERVER=$WORK/nginx
cleanup() { "$ROOT/tests/servers/nginx.sh" stop "$SERVER" >/dev/null 2>&1 || true; rm -rf "$WORK"; }
trap cleanup EXIT
"$ROOT/tests/servers/nginx.sh" start "$SERVER" >/dev/null
PORT=$(cat "$SERVER/port")
# The limited location: 20 MB/s per connection; a worker process per core, as a server runs.
sed -i 's/limit_rate 200k;/limit_rate 20m;/' "$SERVER/locations.conf"
sed -i "s/^worker_processes .*/worker_processes $WORKERS;/" "$SERVER/nginx.conf"
kill -HUP "$(cat "$SERVER/nginx.pid")"; sleep 0.5

head -c 1073741824 /dev/urandom > "$SERVER/www/files/1g.bin"
SUM_1G=$(sha256sum < "$SERVER/www/files/1g.bin" | cut -d' ' -f1)
if wanted b; then
  head -c 209715200 /dev/urandom > "$SERVER/www/files/200m.bin"
  SUM_200M=$(sha256sum < "$SERVER/www/files/200m.bin" | cut -d' ' -f1)
fi

morvex_home() {  # $1 = parts
  rm -rf "$WORK/home"; mkdir -p "$WORK/home"
  printf '<Options Version="1.0">\r\n <HttpSplit>%s</HttpSplit>\r\n <HttpMinSplit>1</HttpMinSplit>\r\n <UseLog>0</UseLog>\r\n</Options>\r\n' "$1" > "$WORK/home/options.xml"
}

# side_by_side SUM TOOL... : the tools' commands (CMD) in turn, RUNS rounds; prints per tool
# "tool wall cpu rss_kb ok wall_min wall_max", from its run with the median wall time.
side_by_side() {
  local sum=$1 tool got wall user sys rss; shift
  : > "$WORK/runs"
  for _ in $(seq "$RUNS"); do
    for tool in "$@"; do
      rm -rf "$WORK/out"; mkdir -p "$WORK/out"
      # The previous run's gigabyte written back first: otherwise whichever tool comes next pays
      # for its writeback, and the turns, not the tools, decide the times.
      sync
      [[ $tool == morvex* ]] && morvex_home "$PARTS"
      # shellcheck disable=SC2086
      (cd "$WORK/out" && /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" ${CMD[$tool]} >/dev/null 2>&1) || true
      got=$(find "$WORK/out" -type f -name '*.bin' -exec sha256sum {} + | cut -d' ' -f1 | head -1)
      read -r wall user sys rss < "$WORK/time"
      echo "$tool $wall $(awk -v a="$user" -v b="$sys" 'BEGIN{printf "%.2f", a+b}') $rss $([ "$got" = "$sum" ] && echo ok || echo BAD)" >> "$WORK/runs"
    done
  done
  for tool in "$@"; do
    awk -v t="$tool" '$1 == t' "$WORK/runs" | sort -k2,2n |
      awk '{line[NR] = $0; wall[NR] = $2} END {print line[int((NR + 1) / 2)], wall[1], wall[NR]}'
  done
}

declare -A CMD
BASE_TOOL=${MORVEX_BASE:+morvex-base}
table() {  # $1 = file, $2 = sum, $3 = parts, then the tools
  local url=http://127.0.0.1:$PORT/$1 sum=$2
  PARTS=$3
  CMD[morvex]="$MORVEX --once --home $WORK/home --dir $WORK/out $url"
  CMD[morvex-base]="${MORVEX_BASE:-} --once --home $WORK/home --dir $WORK/out $url"
  CMD[aria2c]="aria2c -q -x $3 -s $3 -k 1M --file-allocation=none -d $WORK/out $url"
  CMD[axel]="axel -q -n $3 -o $WORK/out/ $url"
  CMD[curl]="curl -s -o $WORK/out/$(basename "$1") $url"
  CMD[wget]="wget -q -O $WORK/out/$(basename "$1") $url"
  shift 3
  side_by_side "$sum" "$@"
}

TOOLS_A="morvex $BASE_TOOL aria2c axel curl wget"
if wanted a; then
  # shellcheck disable=SC2086
  table files/1g.bin "$SUM_1G" 3 $TOOLS_A > "$WORK/a.txt"
  A=$(cat "$WORK/a.txt")
  CMDS_A=$(for tool in $TOOLS_A; do echo "    ${CMD[$tool]}"; done)
fi
if wanted s; then
  # shellcheck disable=SC2086
  table files/1g.bin "$SUM_1G" 1 $TOOLS_A > "$WORK/s.txt"
  S=$(cat "$WORK/s.txt")
  CMDS_S=$(for tool in $TOOLS_A; do echo "    ${CMD[$tool]}"; done)
fi
if wanted b; then
  table slow/200m.bin "$SUM_200M" 4 morvex aria2c axel curl wget > "$WORK/b.txt"
  B=$(cat "$WORK/b.txt")
  CMDS_B=$(for tool in morvex aria2c axel curl wget; do echo "    ${CMD[$tool]}"; done)
fi

# (c) Morvex's own speed cap (WebSpeedLimit on, MaxWebSpeed in KB/s): the rate achieved over a
# file of about four seconds at the cap, three parts, on the unthrottled location.
CAP_CMD="$MORVEX --once --home $WORK/home --dir $WORK/out http://127.0.0.1:$PORT/files/capN.bin"
C=""
for cap in 100 1000 5000; do
  wanted c || break
  bytes=$((cap * 1000 * 4))
  head -c "$bytes" /dev/urandom > "$SERVER/www/files/cap$cap.bin"
  rm -rf "$WORK/home" "$WORK/out"; mkdir -p "$WORK/home" "$WORK/out"
  printf '<Options Version="1.0">\r\n <HttpSplit>3</HttpSplit>\r\n <HttpMinSplit>1</HttpMinSplit>\r\n <WebSpeedLimit>-1</WebSpeedLimit>\r\n <MaxWebSpeed>%s</MaxWebSpeed>\r\n <UseLog>0</UseLog>\r\n</Options>\r\n' "$cap" > "$WORK/home/options.xml"
  start=$(date +%s.%N)
  "$MORVEX" --once --home "$WORK/home" --dir "$WORK/out" "http://127.0.0.1:$PORT/files/cap$cap.bin" >/dev/null
  end=$(date +%s.%N)
  C+="$(awk -v c="$cap" -v b="$bytes" -v s="$start" -v e="$end" 'BEGIN{r=b/(e-s)/1000; printf "| %d | %d | %.2f | %.0f | %.2f |", c, b, e-s, r, r/c}')"$'\n'
done

# (d) https: the file of (a) from nginx's TLS port, each tool trusting the test's CA and using
# its TLS library's default suites.
TOOLS_D="morvex $BASE_TOOL aria2c curl wget"
if wanted d; then
  TLS_URL=https://127.0.0.1:$(cat "$SERVER/tls_port")/files/1g.bin
  CA=$SERVER/ca.pem
  PARTS=3
  CMD[morvex]="env SSL_CERT_FILE=$CA $MORVEX --once --home $WORK/home --dir $WORK/out $TLS_URL"
  CMD[morvex-base]="env SSL_CERT_FILE=$CA ${MORVEX_BASE:-} --once --home $WORK/home --dir $WORK/out $TLS_URL"
  CMD[aria2c]="aria2c -q -x 3 -s 3 -k 1M --file-allocation=none --ca-certificate=$CA -d $WORK/out $TLS_URL"
  CMD[curl]="curl -s --cacert $CA -o $WORK/out/1g.bin $TLS_URL"
  CMD[wget]="wget -q --ca-certificate=$CA -O $WORK/out/1g.bin $TLS_URL"
  # shellcheck disable=SC2086
  side_by_side "$SUM_1G" $TOOLS_D > "$WORK/d.txt"
  D=$(cat "$WORK/d.txt")
  CMDS_D=$(for tool in $TOOLS_D; do echo "    ${CMD[$tool]}"; done)
  CIPHER=$(openssl s_client -connect "127.0.0.1:$(cat "$SERVER/tls_port")" -CAfile "$CA" </dev/null 2>/dev/null |
    awk '/^New, /{print $2, $NF}')
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2f", a/b; else print "-" }'; }
ref() { echo "$1" | awk -v t="$2" '$1 == t {print $'"$3"'}'; }
# against_curl TABLE: the table of wall, CPU and memory with each tool's ratios to curl's.
against_curl() {
  local cw cc
  cw=$(ref "$1" curl 2); cc=$(ref "$1" curl 3)
  echo "| tool | wall s | wall s, all runs | CPU s (user+sys) | peak RSS MB | wall / curl | CPU / curl | sha256 |"
  echo "|---|---|---|---|---|---|---|---|"
  while read -r tool wall cpu rss ok low high; do
    echo "| $tool | $wall | $low-$high | $cpu | $((rss / 1024)) | $(ratio "$wall" "$cw") | $(ratio "$cpu" "$cc") | $ok |"
  done <<< "$1"
}
base_note() {
  [ -n "$BASE_TOOL" ] && echo "morvex-base: $MORVEX_BASE, another build for comparison, run the same way." && echo
  return 0
}
section_a() {
  echo "## (a) 1 GiB, unthrottled (Morvex, aria2c and axel with 3 parts)"
  echo
  base_note
  against_curl "$A"
  echo
}
section_s() {
  echo "## (s) 1 GiB on one connection (Morvex with HttpSplit 1, aria2c and axel with 1)"
  echo
  echo "The transfer thread writes its own bytes: the goal is curl's wall time and CPU."
  echo
  base_note
  against_curl "$S"
  echo
  echo "Commands as run (Morvex's home as in (a), HttpSplit 1):"
  echo
  echo "$CMDS_S"
  echo
}
section_b() {
  echo "## (b) 200 MiB at limit_rate 20m per connection, 4 parts (ideal 2.5 s)"
  echo
  echo "| tool | wall s | wall / ideal | wall / axel | sha256 |"
  echo "|---|---|---|---|---|"
  local aw tool wall cpu rss ok
  aw=$(ref "$B" axel 2)
  while read -r tool wall cpu rss ok _; do
    echo "| $tool | $wall | $(ratio "$wall" 2.5) | $(ratio "$wall" "$aw") | $ok |"
  done <<< "$B"
  echo
}
commands_ab() {
  echo "Commands of (a), then (b), as run (each in an empty output directory; Morvex with a"
  echo "fresh home whose options.xml sets HttpSplit to the part count, HttpMinSplit 1, UseLog 0):"
  echo
  wanted a && echo "$CMDS_A" && echo
  wanted b && echo "$CMDS_B" && echo
  return 0
}
section_c() {
  echo "## (c) Morvex's speed cap: achieved rate against the cap"
  echo
  echo "A file of four seconds' worth at the cap, 3 parts, nginx unthrottled; the rate counts"
  echo "start-up and the final save (about 20 ms)."
  echo
  echo "| cap KB/s | bytes | wall s | achieved KB/s | achieved / cap |"
  echo "|---|---|---|---|---|"
  printf '%s' "$C"
  echo
  echo "With options.xml setting WebSpeedLimit -1 and MaxWebSpeed to the cap (N = the cap):"
  echo
  echo "    $CAP_CMD"
  echo
}
section_d() {
  echo "## (d) https: 1 GiB (Morvex and aria2c with 3 parts)"
  echo
  echo "The file of (a) from nginx's TLS port, each tool trusting the test's CA; Morvex and curl"
  echo "use OpenSSL, wget and aria2c their Debian builds' GnuTLS. nginx encrypts each connection"
  echo "in the worker that took it, one worker per core ($WORKERS): three parts are not held to one"
  echo "core as with a single worker. Negotiated by OpenSSL: $CIPHER."
  echo
  base_note
  against_curl "$D"
  echo
  echo "Commands as run (Morvex's home as in (a), 3 parts):"
  echo
  echo "$CMDS_D"
}
report() {
  echo "# Benchmarks"
  echo
  echo "Run on $(date -u +%Y-%m-%d) on $(nproc) cores, nginx on 127.0.0.1 with one worker process per"
  echo "core ($WORKERS, as a server runs; the same server for every tool), median of $RUNS runs, the"
  echo "tools taking turns in each run. Produced by \`make bench\` (\`bench/run.sh build\`)."
  echo
  wanted a && section_a
  wanted s && section_s
  wanted b && section_b
  { wanted a || wanted b; } && commands_ab
  wanted c && section_c
  wanted d && section_d
  return 0
}
if [ "$SECTIONS" != abcds ]; then
  report
  exit 0
fi
{
  report
  cat "$HERE/read-size.md"
} > "$HERE/RESULTS.md"
cleanup; trap - EXIT
# The FTP comparisons, the yEnc decoders, the remote administration, NZB, the options dialog,
# the crawl and the file search append their own sections.
"$HERE/ftp.sh" "$BUILD"
"$HERE/ftpsite.sh" "$BUILD"
"$HERE/yenc.sh" "$BUILD"
"$HERE/remote.sh" "$BUILD"
"$HERE/nzb.sh" "$BUILD"
"$HERE/options.sh" "$BUILD"
"$HERE/crawl.sh" "$BUILD"
"$HERE/search.sh" "$BUILD"
cat "$HERE/RESULTS.md"

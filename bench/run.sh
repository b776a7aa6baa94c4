#!/bin/bash
# Side-by-side benchmarks: HTTP on a loopback nginx (Morvex --once against aria2c, axel, curl
# and wget), then FTP (bench/ftp.sh), written to bench/RESULTS.md with the exact commands.
#   (a) a 1 GiB file, unthrottled: wall time, user+sys CPU, peak RSS
#   (b) a 200 MiB file with a per-connection limit_rate of 20m and 4 parts: wall time against
#       the ideal 200 MiB / (4 x 20 MiB/s) = 2.5 s
#   (c) Morvex's own speed cap
#   (d) the 1 GiB file of (a) over https (Morvex against aria2c, curl and wget)
# Usage: bench/run.sh BUILD_DIR   (run by `make bench`)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
MORVEX=$BUILD/src/app/morvex
RUNS=${RUNS:-3}

# need_package (installs a missing tool as root, or prints the apt-get line).
. "$ROOT/tests/servers/common.sh"
for tool in aria2c:aria2 axel:axel curl:curl wget:wget /usr/bin/time:time; do need_package "${tool%%:*}" "${tool##*:}"; done

WORK=$(mktemp -d /tmp/morvex-bench.XXXXXX)
SERVER=$WORK/nginx
cleanup() { "$ROOT/tests/servers/nginx.sh" stop "$SERVER" >/dev/null 2>&1 || true; rm -rf "$WORK"; }
trap cleanup EXIT
"$ROOT/tests/servers/nginx.sh" start "$SERVER" >/dev/null
PORT=$(cat "$SERVER/port")
# The limited location: 20 MB/s per connection.
sed -i 's/limit_rate 200k;/limit_rate 20m;/' "$SERVER/locations.conf"
kill -HUP "$(cat "$SERVER/nginx.pid")"; sleep 0.5

head -c 1073741824 /dev/urandom > "$SERVER/www/files/1g.bin"
head -c 209715200 /dev/urandom > "$SERVER/www/files/200m.bin"
SUM_1G=$(sha256sum < "$SERVER/www/files/1g.bin" | cut -d' ' -f1)
SUM_200M=$(sha256sum < "$SERVER/www/files/200m.bin" | cut -d' ' -f1)

morvex_home() {  # $1 = parts
  rm -rf "$WORK/home"; mkdir -p "$WORK/home"
  printf '<Options Version="1.0">\r\n <HttpSplit>%s</HttpSplit>\r\n <HttpMinSplit>1</HttpMinSplit>\r\n <UseLog>0</UseLog>\r\n</Options>\r\n' "$1" > "$WORK/home/options.xml"
}

# measure NAME SUM COMMAND... : prints "wall cpu rss_kb ok" (median wall of RUNS runs)
measure() {
  local name=$1 sum=$2; shift 2
  local results=()
  for _ in $(seq "$RUNS"); do
    rm -rf "$WORK/out"; mkdir -p "$WORK/out"
    [ "$name" = morvex ] && morvex_home "$PARTS"
    (cd "$WORK/out" && /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" "$@" >/dev/null 2>&1) || true
    local got; got=$(find "$WORK/out" -type f -name '*.bin' -exec sha256sum {} + | cut -d' ' -f1 | head -1)
    read -r wall user sys rss < "$WORK/time"
    results+=("$wall $(awk -v a="$user" -v b="$sys" 'BEGIN{printf "%.2f", a+b}') $rss $([ "$got" = "$sum" ] && echo ok || echo BAD)")
  done
  printf '%s\n' "${results[@]}" | sort -n | sed -n "$(( (RUNS + 1) / 2 ))p"
}

declare -A CMD
table() {  # $1 = file, $2 = sum, $3 = parts
  local url=http://127.0.0.1:$PORT/$1
  PARTS=$3
  CMD[morvex]="$MORVEX --once --home $WORK/home --dir $WORK/out $url"
  CMD[aria2c]="aria2c -q -x $3 -s $3 -k 1M --file-allocation=none -d $WORK/out $url"
  CMD[axel]="axel -q -n $3 -o $WORK/out/ $url"
  CMD[curl]="curl -s -o $WORK/out/$(basename "$1") $url"
  CMD[wget]="wget -q -O $WORK/out/$(basename "$1") $url"
  for tool in morvex aria2c axel curl wget; do
    # shellcheck disable=SC2086
    echo "$tool $(measure "$tool" "$2" ${CMD[$tool]})"
  done
}

table files/1g.bin "$SUM_1G" 3 > "$WORK/a.txt"
CMDS_A=$(for tool in morvex aria2c axel curl wget; do echo "    ${CMD[$tool]}"; done)
table slow/200m.bin "$SUM_200M" 4 > "$WORK/b.txt"
CMDS_B=$(for tool in morvex aria2c axel curl wget; do echo "    ${CMD[$tool]}"; done)
A=$(cat "$WORK/a.txt")
B=$(cat "$WORK/b.txt")

# (c) Morvex's own speed cap (WebSpeedLimit on, MaxWebSpeed in KB/s): the rate achieved over a
# file of about four seconds at the cap, three parts, on the unthrottled location.
CAP_CMD="$MORVEX --once --home $WORK/home --dir $WORK/out http://127.0.0.1:$PORT/files/capN.bin"
C=""
for cap in 100 1000 5000; do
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
TLS_URL=https://127.0.0.1:$(cat "$SERVER/tls_port")/files/1g.bin
CA=$SERVER/ca.pem
PARTS=3
declare -A CMD_D
CMD_D[morvex]="env SSL_CERT_FILE=$CA $MORVEX --once --home $WORK/home --dir $WORK/out $TLS_URL"
CMD_D[aria2c]="aria2c -q -x 3 -s 3 -k 1M --file-allocation=none --ca-certificate=$CA -d $WORK/out $TLS_URL"
CMD_D[curl]="curl -s --cacert $CA -o $WORK/out/1g.bin $TLS_URL"
CMD_D[wget]="wget -q --ca-certificate=$CA -O $WORK/out/1g.bin $TLS_URL"
# shellcheck disable=SC2086
D=$(for tool in morvex aria2c curl wget; do echo "$tool $(measure "$tool" "$SUM_1G" ${CMD_D[$tool]})"; done)
CIPHER=$(openssl s_client -connect "127.0.0.1:$(cat "$SERVER/tls_port")" -CAfile "$CA" </dev/null 2>/dev/null |
  awk '/^New, /{print $2, $NF}')

ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2f", a/b; else print "-" }'; }
ref() { echo "$1" | awk -v t="$2" '$1 == t {print $'"$3"'}'; }
# against_curl TABLE: the table of wall, CPU and memory with each tool's ratios to curl's.
against_curl() {
  local cw cc
  cw=$(ref "$1" curl 2); cc=$(ref "$1" curl 3)
  echo "| tool | wall s | CPU s (user+sys) | peak RSS MB | wall / curl | CPU / curl | sha256 |"
  echo "|---|---|---|---|---|---|---|"
  while read -r tool wall cpu rss ok; do
    echo "| $tool | $wall | $cpu | $((rss / 1024)) | $(ratio "$wall" "$cw") | $(ratio "$cpu" "$cc") | $ok |"
  done <<< "$1"
}
{
  echo "# Benchmarks"
  echo
  echo "Run on $(date -u +%Y-%m-%d) on $(nproc) cores, nginx on 127.0.0.1, median of $RUNS runs."
  echo "Produced by \`make bench\` (\`bench/run.sh build\`)."
  echo
  echo "## (a) 1 GiB, unthrottled (Morvex, aria2c and axel with 3 parts)"
  echo
  against_curl "$A"
  echo
  echo "## (b) 200 MiB at limit_rate 20m per connection, 4 parts (ideal 2.5 s)"
  echo
  echo "| tool | wall s | wall / ideal | wall / axel | sha256 |"
  echo "|---|---|---|---|---|"
  aw=$(ref "$B" axel 2)
  while read -r tool wall cpu rss ok; do
    echo "| $tool | $wall | $(ratio "$wall" 2.5) | $(ratio "$wall" "$aw") | $ok |"
  done <<< "$B"
  echo
  echo "Commands of (a), then (b), as run (each in an empty output directory; Morvex with a"
  echo "fresh home whose options.xml sets HttpSplit to the part count, HttpMinSplit 1, UseLog 0):"
  echo
  echo "$CMDS_A"
  echo
  echo "$CMDS_B"
  echo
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
  echo "## (d) https: 1 GiB (Morvex and aria2c with 3 parts)"
  echo
  echo "The file of (a) from nginx's TLS port (negotiated by OpenSSL: $CIPHER), each tool trusting"
  echo "the test's CA; Morvex and curl use OpenSSL, wget and aria2c their Debian builds' GnuTLS."
  echo
  against_curl "$D"
  echo
  echo "Commands as run (Morvex's home as in (a), 3 parts):"
  echo
  for tool in morvex aria2c curl wget; do echo "    ${CMD_D[$tool]}"; done
  cat "$HERE/read-size.md"
} > "$HERE/RESULTS.md"
cleanup; trap - EXIT
# The FTP comparison appends its own section.
"$HERE/ftp.sh" "$BUILD"
cat "$HERE/RESULTS.md"

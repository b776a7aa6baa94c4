#!/bin/bash
# Side-by-side NZB benchmark: NZBGet's own test server (NServ) serves 200 MiB of random bytes
# as yEnc segments of 500,000 bytes from memory; NZBGet and Morvex --once fetch its NZB over 4
# connections, taking turns, after one warm-up (NServ encodes a segment on its first request).
# Median wall time, user+sys CPU and peak RSS of RUNS runs, output compared with the source.
# Writes the section "## NZB: 200 MiB" of bench/RESULTS.md with the exact commands.
# Usage: bench/nzb.sh BUILD_DIR   (run by bench/run.sh)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=${RUNS:-3}

. "$HERE/section.sh"
for tool in nzbget:nzbget /usr/bin/time:time; do need_package "${tool%%:*}" "${tool##*:}"; done

WORK=$(mktemp -d /tmp/morvex-nzb-bench.XXXXXX)
SERVER_PID=
cleanup() { [ -n "$SERVER_PID" ] && stop_pid "$SERVER_PID"; rm -rf "$WORK"; }
trap cleanup EXIT

mkdir -p "$WORK/data"
head -c $((200 << 20)) /dev/urandom >"$WORK/data/200m.bin"
SUM=$(sha256sum <"$WORK/data/200m.bin" | cut -d' ' -f1)
# -q writes the NZB of every file in the directory and ends.
(cd "$WORK" && nzbget --nserv -d "$WORK/data" -z 500000 -q >/dev/null 2>&1) || true
mv "$WORK/data/200m.bin.nzb" "$WORK/200m.nzb"

PORT=
for candidate in $(shuf -i 20000-32000 -n 50); do
  if ! port_in_use "$candidate"; then PORT=$candidate; break; fi
done
[ -n "$PORT" ] || { echo "no free port" >&2; exit 1; }
setsid nzbget --nserv -d "$WORK/data" -b 127.0.0.1 -p "$PORT" -m >"$WORK/nserv.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 100); do port_in_use "$PORT" && break; sleep 0.05; done

morvex_home() {
  rm -rf "$WORK/home"; mkdir -p "$WORK/home"
  printf '<Options Version="1.0">\r\n <UseLog>0</UseLog>\r\n <NntpHosts MaxId="1">\r\n  <Host Id="1" Address="127.0.0.1" Port="%s" Connections="4"/>\r\n </NntpHosts>\r\n</Options>\r\n' "$PORT" >"$WORK/home/options.xml"
}

O=$WORK/nzbget
declare -A CMD OUT
CMD[morvex]="$MORVEX --once --home $WORK/home --dir $WORK/out $WORK/200m.nzb"
OUT[morvex]=$WORK/out/200m/200m.bin
CMD[nzbget]="nzbget -n -o MainDir=$O -o DestDir=$O/dst -o InterDir=$O/inter -o TempDir=$O/tmp -o QueueDir=$O/queue -o NzbDir=$O/nzb -o WebDir= -o ConfigTemplate= -o LockFile= -o LogFile=$O/log -o WriteLog=none -o OutputMode=log -o Server1.Active=yes -o Server1.Host=127.0.0.1 -o Server1.Port=$PORT -o Server1.Connections=4 -o Server1.Level=0 -o ParCheck=manual -o ParRepair=no -o Unpack=no -o DirectUnpack=no -o DirectWrite=yes -o CrcCheck=yes -o ArticleCache=0 -o ContinuePartial=no -o AppendCategoryDir=no -o HealthCheck=none -o ControlPort=0 $WORK/200m.nzb"
OUT[nzbget]=$O/dst/200m/200m.bin
TOOLS="nzbget morvex"

# run TOOL : one run from a clean state; prints "wall cpu rss_kb ok"
run() {
  local tool=$1
  rm -rf "$WORK/out" "$O"; mkdir -p "$WORK/out" "$O"
  sync
  [ "$tool" = morvex ] && morvex_home
  (cd "$WORK/out" && /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" bash -c "exec ${CMD[$tool]}" >/dev/null 2>&1) || true
  local got; got=$(sha256sum <"${OUT[$tool]}" 2>/dev/null | cut -d' ' -f1 || true)
  read -r wall user sys rss <"$WORK/time"
  echo "$wall $(awk -v a="$user" -v b="$sys" 'BEGIN{printf "%.2f", a+b}') $rss $([ "$got" = "$SUM" ] && echo ok || echo BAD)"
}

# NServ encodes each segment on its first request: the warm-up pays for that.
run morvex >/dev/null
run_rounds
TABLE=$(median_table)

SECTION=$WORK/section.md
{
  echo "## NZB: 200 MiB"
  echo
  echo "Run on $(date -u +%Y-%m-%d) on $(nproc) cores, NServ of nzbget $(dpkg-query -W -f='${Version}' nzbget 2>/dev/null) on 127.0.0.1 serving 200 MiB of random bytes in 500,000-byte yEnc segments from memory, 4 connections, one warm-up, then the tools in turns; median of $RUNS runs."
  echo "Produced by \`bench/nzb.sh build\`."
  echo
  tool_table "$TABLE" nzbget
  echo
  echo "Commands as run, each into an empty output directory (Morvex with a fresh home whose"
  echo "options.xml sets UseLog 0 and the one news server with Connections=\"4\"):"
  echo
  for tool in $TOOLS; do echo "    ${CMD[$tool]}"; done
} >"$SECTION"

replace_section "## NZB: 200 MiB" "$SECTION" "$RESULTS"
cat "$SECTION"

#!/bin/bash
# Side-by-side FTP benchmark on a loopback vsftpd: a 1 GiB file fetched by Morvex --once, curl,
# wget and lftp in one run (wall time, user+sys CPU, peak RSS; median of RUNS runs). Writes the
# section "## FTP: 1 GiB" of bench/RESULTS.md with the exact commands, replacing an older one.
# Usage: bench/ftp.sh BUILD_DIR   (as root: vsftpd runs only as root)
#   MORVEX_BASE=PATH adds a row "morvex-base" for another morvex binary.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=${RUNS:-3}

. "$HERE/section.sh"
for tool in curl:curl wget:wget lftp:lftp /usr/bin/time:time; do need_package "${tool%%:*}" "${tool##*:}"; done

WORK=$(mktemp -d /tmp/morvex-ftp-bench.XXXXXX)
chmod 755 "$WORK"
SERVER=$WORK/vsftpd
cleanup() { "$ROOT/tests/servers/vsftpd.sh" stop "$SERVER" >/dev/null 2>&1 || true; rm -rf "$WORK"; }
trap cleanup EXIT
"$ROOT/tests/servers/vsftpd.sh" start "$SERVER" >/dev/null
PORT=$(cat "$SERVER/port")
URL=ftp://127.0.0.1:$PORT/1g.bin

head -c 1073741824 /dev/urandom >"$SERVER/anon/1g.bin"
SUM=$(sha256sum <"$SERVER/anon/1g.bin" | cut -d' ' -f1)

morvex_home() {
  rm -rf "$WORK/home"; mkdir -p "$WORK/home"
  printf '<Options Version="1.0">\r\n <UseLog>0</UseLog>\r\n</Options>\r\n' >"$WORK/home/options.xml"
}

declare -A CMD
CMD[morvex]="$MORVEX --once --home $WORK/home --dir $WORK/out $URL"
CMD[curl]="curl -s -o $WORK/out/1g.bin $URL"
CMD[wget]="wget -q -O $WORK/out/1g.bin $URL"
CMD[lftp]="lftp -c 'set ftp:ssl-allow no; set xfer:clobber on; get $URL -o $WORK/out/1g.bin'"
CMD[morvex-base]="${MORVEX_BASE:-} --once --home $WORK/home --dir $WORK/out $URL"
TOOLS="morvex ${MORVEX_BASE:+morvex-base} curl wget lftp"

# measure TOOL : prints "wall cpu rss_kb ok" (the run with the median wall time)
measure() {
  local tool=$1 results=()
  for _ in $(seq "$RUNS"); do
    rm -rf "$WORK/out"; mkdir -p "$WORK/out"
    # The previous run's gigabyte written back first: otherwise whichever tool comes next pays
    # for its writeback, and the turns, not the tools, decide the times.
    sync
    [[ $tool == morvex* ]] && morvex_home
    (cd "$WORK/out" && /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" bash -c "exec ${CMD[$tool]}" >/dev/null 2>&1) || true
    local got; got=$(sha256sum <"$WORK/out/1g.bin" 2>/dev/null | cut -d' ' -f1 || true)
    read -r wall user sys rss <"$WORK/time"
    results+=("$wall $(awk -v a="$user" -v b="$sys" 'BEGIN{printf "%.2f", a+b}') $rss $([ "$got" = "$SUM" ] && echo ok || echo BAD)")
  done
  printf '%s\n' "${results[@]}" | sort -n | sed -n "$(( (RUNS + 1) / 2 ))p"
}

TABLE=$(for tool in $TOOLS; do echo "$tool $(measure "$tool")"; done)

SECTION=$WORK/section.md
{
  echo "## FTP: 1 GiB"
  echo
  echo "Run on $(date -u +%Y-%m-%d) on $(nproc) cores, vsftpd $(dpkg-query -W -f='${Version}' vsftpd 2>/dev/null) on 127.0.0.1 (passive mode, one connection each), median of $RUNS runs."
  echo "Produced by \`bench/ftp.sh build\`."
  echo
  tool_table "$TABLE" curl
  echo
  echo "Commands as run, each into an empty output directory (Morvex with a fresh home whose"
  echo "options.xml sets UseLog 0):"
  echo
  for tool in $TOOLS; do echo "    ${CMD[$tool]}"; done
} >"$SECTION"

replace_section "## FTP: 1 GiB" "$SECTION" "$RESULTS"
cat "$SECTION"

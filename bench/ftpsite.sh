#!/bin/bash
# FTP site copy: a tree of 1,000 files (100 B to 20 KB) in 100 directories on a loopback vsftpd,
# copied whole by Morvex (an FTP project run with --project), wget -m and lftp mirror, taking
# turns. Median wall time, user+sys CPU and peak RSS of RUNS runs; each copy compared with the
# tree. Writes the section "## FTP site copy: 1,000 files" of bench/RESULTS.md with the commands.
# Usage: bench/ftpsite.sh BUILD_DIR   (run by bench/run.sh)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=${RUNS:-3}

. "$HERE/section.sh"
for tool in wget:wget lftp:lftp /usr/bin/time:time; do need_package "${tool%%:*}" "${tool##*:}"; done

WORK=$(mktemp -d /tmp/morvex-ftpsite-bench.XXXXXX)
chmod 755 "$WORK"
SERVER=$WORK/vsftpd
cleanup() { "$ROOT/tests/servers/vsftpd.sh" stop "$SERVER" >/dev/null 2>&1 || true; rm -rf "$WORK"; }
trap cleanup EXIT
"$ROOT/tests/servers/vsftpd.sh" start "$SERVER" >/dev/null
PORT=$(cat "$SERVER/port")
TREE=$SERVER/anon/tree
for d in $(seq -w 0 99); do
  mkdir -p "$TREE/d$d"
  for f in $(seq 0 9); do
    head -c $((100 + (RANDOM * 32768 + RANDOM) % 20381)) /dev/urandom >"$TREE/d$d/f$f.bin"
  done
done
chmod -R a+rX "$SERVER/anon"
URL=ftp://127.0.0.1:$PORT/tree/

morvex_home() {
  rm -rf "$WORK/home"; mkdir -p "$WORK/home"
  printf '<Options Version="1.0">\r\n <UseLog>0</UseLog>\r\n</Options>\r\n' >"$WORK/home/options.xml"
  cat >"$WORK/site.mpf" <<MPF
<?xml version="1.0"?>
<Project Type="Ftp">
 <Name>tree</Name>
 <MinDate>1899-12-30 00:00:00</MinDate>
 <MaxDate>1899-12-30 00:00:00</MaxDate>
 <SavePath>$WORK/out</SavePath>
 <Status>1</Status>
 <SaveFiles>-1</SaveFiles>
 <Downloads/>
 <StartPoints>
  <StartPoint Type="Ftp"><Address>$URL</Address><Status>1</Status><Id>1</Id><Level>-1</Level></StartPoint>
 </StartPoints>
 <Queue/>
 <Handlers><Links/><Files/></Handlers>
</Project>
MPF
}

declare -A CMD COPY
CMD[morvex]="$MORVEX --project $WORK/site.mpf --home $WORK/home"
COPY[morvex]=$WORK/out/127.0.0.1_$PORT/tree
CMD[wget]="wget -q -m -nH -P $WORK/out $URL"
COPY[wget]=$WORK/out/tree
CMD[lftp]="lftp -c \"mirror $URL $WORK/out/tree\""
COPY[lftp]=$WORK/out/tree
TOOLS="lftp wget morvex"

# run TOOL : one run from a clean state; prints "wall cpu rss_kb ok"
run() {
  local tool=$1
  rm -rf "$WORK/out"; mkdir -p "$WORK/out"
  sync
  [ "$tool" = morvex ] && morvex_home
  (cd "$WORK/out" && /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" bash -c "exec ${CMD[$tool]}" >/dev/null 2>&1) || true
  local ok=BAD
  diff -r -x .listing "$TREE" "${COPY[$tool]}" >/dev/null 2>&1 && ok=ok
  read -r wall user sys rss <"$WORK/time"
  echo "$wall $(awk -v a="$user" -v b="$sys" 'BEGIN{printf "%.2f", a+b}') $rss $ok"
}

run_rounds
TABLE=$(median_table)

SECTION=$WORK/section.md
{
  echo "## FTP site copy: 1,000 files"
  echo
  echo "Run on $(date -u +%Y-%m-%d) on $(nproc) cores, vsftpd $(dpkg-query -W -f='${Version}' vsftpd 2>/dev/null) on 127.0.0.1 (tests/servers/vsftpd.sh), a tree of 1,000 random files of 100 B to 20 KB in 100 directories, copied whole by each tool in turn; median of $RUNS runs. The copies are compared with the tree (\`diff -r\`, wget's .listing files left out)."
  echo "Produced by \`bench/ftpsite.sh build\`."
  echo
  tool_table "$TABLE" lftp
  echo
  echo "Commands as run, each into an empty output directory (Morvex with a fresh home whose"
  echo "options.xml sets UseLog 0, and an FTP project file whose start point is the tree, no depth"
  echo "limit, a local copy under the output directory):"
  echo
  for tool in $TOOLS; do echo "    ${CMD[$tool]}"; done
} >"$SECTION"

replace_section "## FTP site copy: 1,000 files" "$SECTION" "$RESULTS"
cat "$SECTION"

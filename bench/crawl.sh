#!/bin/bash
# Side-by-side crawl: a generated site of about 2,000 files on a loopback nginx (pages with
# srcset, style attributes and <style> elements, style sheets with url() and @import, images,
# fonts; bench/crawl-site.sh) grabbed whole by Morvex (--project, default MaxWebFiles), wget
# and httrack, taking turns; median of RUNS runs. Per tool: wall time, user+sys CPU, peak RSS,
# files fetched, and with the tests' checker (morvex-copy-check) the links of the copy still
# naming the server and the local links that lead to no file.
# Writes the section "## Crawl: a site of about 2,000 files" of bench/RESULTS.md.
# Usage: bench/crawl.sh BUILD_DIR   (run by bench/run.sh)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=${RUNS:-3}

. "$HERE/section.sh"
for tool in wget:wget httrack:httrack convert:imagemagick /usr/bin/time:time; do
  need_package "${tool%%:*}" "${tool##*:}"
done
CHECK=$BUILD/bench/morvex-copy-check
[ -x "$CHECK" ] || { echo "$CHECK is missing: build first" >&2; exit 1; }

WORK=$(mktemp -d /tmp/morvex-crawl-bench.XXXXXX)
SERVER=$WORK/nginx
cleanup() { "$ROOT/tests/servers/nginx.sh" stop "$SERVER" >/dev/null 2>&1 || true; rm -rf "$WORK"; }
trap cleanup EXIT
"$ROOT/tests/servers/nginx.sh" start "$SERVER" >/dev/null
PORT=$(cat "$SERVER/port")
HOST=127.0.0.1:$PORT
"$HERE/crawl-site.sh" "$SERVER/www/files/crawl" /files/crawl
SITE_FILES=$(find "$SERVER/www/files/crawl" -type f | wc -l)
START=http://$HOST/files/crawl/index.html

# A fresh home and project file for each Morvex run: the project saves into $WORK/out.
morvex_project() {
  rm -rf "${WORK:?}/home"; mkdir -p "$WORK/home"
  printf '<Options Version="1.0">\r\n <UseLog>0</UseLog>\r\n</Options>\r\n' >"$WORK/home/options.xml"
  cat >"$WORK/site.mpf" <<EOT
<?xml version="1.0"?>
<Project Type="Web">
 <Name>crawl</Name>
 <MinDate>1899-12-30 00:00:00</MinDate>
 <MaxDate>1899-12-30 00:00:00</MaxDate>
 <SavePath>$WORK/out</SavePath>
 <Status>1</Status>
 <SaveFiles>-1</SaveFiles>
 <Downloads/>
 <StartPoints>
  <StartPoint Type="Http">
   <Address>$START</Address>
   <Status>1</Status>
   <Id>1</Id>
   <LevelIn>-1</LevelIn>
   <LevelOut>0</LevelOut>
   <Level>-1</Level>
   <Mask Expert="0"></Mask>
  </StartPoint>
 </StartPoints>
 <Queue/>
 <Handlers>
  <Links/>
 </Handlers>
</Project>
EOT
}

declare -A CMD COPY
CMD[morvex]="$MORVEX --home $WORK/home --project $WORK/site.mpf"
COPY[morvex]=$WORK/out/127.0.0.1_$PORT
CMD[wget]="wget --mirror --convert-links --page-requisites --no-parent $START"
COPY[wget]=$WORK/out/$HOST
CMD[httrack]="httrack $START -O $WORK/out -q -Q -%v0 -s0 --disable-security-limits -c8 -%c0 -A0"
COPY[httrack]=$WORK/out/127.0.0.1_$PORT
TOOLS="morvex wget httrack"

# run TOOL : one run into an empty directory; prints "wall cpu rss_kb files server_links broken"
run() {
  local tool=$1 wall user sys rss files check
  rm -rf "$WORK/out"; mkdir -p "$WORK/out"
  sync
  [ "$tool" = morvex ] && morvex_project
  (cd "$WORK/out" && /usr/bin/time -f '%e %U %S %M' -o "$WORK/time" bash -c "exec ${CMD[$tool]}" >/dev/null 2>&1) || true
  read -r wall user sys rss <"$WORK/time"
  files=$(find "${COPY[$tool]}" -type f 2>/dev/null | wc -l)
  check=$("$CHECK" "${COPY[$tool]}" "$HOST" 2>/dev/null || echo "- -")
  echo "$wall $(awk -v a="$user" -v b="$sys" 'BEGIN{printf "%.2f", a+b}') $rss $files $check"
}

run_rounds
REF_WALL=$(median wget | cut -d' ' -f1)

SECTION=$WORK/section.md
{
  echo "## Crawl: a site of about 2,000 files"
  echo
  echo "Run on $(date -u +%Y-%m-%d) on $(nproc) cores, nginx on 127.0.0.1 serving a generated site of $SITE_FILES files (bench/crawl-site.sh: pages with srcset, style attributes and <style> elements, style sheets with url() and @import, images, fonts), each tool grabbing it whole into an empty directory, the tools in turns; median of $RUNS runs. Files: what the tool saved of the site. Server links: links of its saved pages and style sheets still naming the server; broken: other local links that lead to no saved file (the tests' checker, bench/CopyCheck.cpp). Produced by \`bench/crawl.sh build\`."
  echo
  echo "| tool | wall s | wall / wget | CPU s (user+sys) | peak RSS MB | files | server links | broken |"
  echo "|---|---|---|---|---|---|---|---|"
  for tool in $TOOLS; do
    read -r wall cpu rss files server broken <<<"$(median "$tool")"
    echo "| $tool | $wall | $(awk -v a="$wall" -v b="$REF_WALL" 'BEGIN{ if (b > 0) printf "%.2f", a/b; else print "-" }') | $cpu | $((rss / 1024)) | $files | $server | $broken |"
  done
  echo
  echo "Commands as run, each in the empty output directory (Morvex with a fresh home whose"
  echo "options.xml sets UseLog 0, and a project file whose one web start point is the start page,"
  echo "staying on the site, saving into the output directory):"
  echo
  for tool in $TOOLS; do echo "    ${CMD[$tool]}"; done
} >"$SECTION"

replace_section "## Crawl: a site of about 2,000 files" "$SECTION" "$RESULTS"
cat "$SECTION"

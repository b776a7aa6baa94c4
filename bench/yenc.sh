#!/bin/bash
# yEnc decoding speed: 64 MiB of random bytes, yEnc-encoded once (lines of 128), decoded in
# memory on one core, best of RUNS: each Morvex path, Morvex decode plus CRC32, node-yencode's
# decodeTo into a preallocated Buffer and sabyenc3's decode_usenet_chunks over 1 MiB chunks.
# Rate: encoded bytes per second. Every output is compared byte for byte with the input.
# Writes the section "## yEnc decoding" of bench/RESULTS.md (replacing an older one); the last
# line printed is the summary.
# Usage: bench/yenc.sh [BUILD_DIR]   (run by `make bench`)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=${RUNS:-5}
# Debian's modules: a python3 earlier on PATH may not see them.
PYTHON=/usr/bin/python3

. "$HERE/section.sh"
BENCH=$BUILD/bench/morvex-yenc-bench
need_package node nodejs
need_package npm npm
need_package make make
need_package g++ g++
[ -x "$PYTHON" ] && "$PYTHON" -c 'import sabyenc3' 2>/dev/null || {
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends python3-sabyenc >/dev/null
  else
    echo "python3-sabyenc is missing. Run as root: apt-get install -y python3-sabyenc" >&2
    exit 1
  fi
}
# node-yencode, its native part built by node-gyp, kept between runs.
NODE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/morvex-bench/yencode-1.2.4
if [ ! -f "$NODE_DIR/node_modules/yencode/build/Release/yencode.node" ]; then
  mkdir -p "$NODE_DIR"
  (cd "$NODE_DIR" && npm install --no-audit --no-fund yencode@1.2.4 >/dev/null &&
    npm rebuild yencode --foreground-scripts >/dev/null)
fi

WORK=$(mktemp -d /tmp/morvex-yenc.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
head -c $((64 * 1024 * 1024)) /dev/urandom >"$WORK/raw.bin"
"$BENCH" encode "$WORK/raw.bin" "$WORK/encoded.txt"

"$BENCH" decode "$WORK/raw.bin" "$WORK/encoded.txt" "$RUNS" >"$WORK/morvex.txt"

cat >"$WORK/node.js" <<'JS'
const fs = require("fs");
const yencode = require(process.argv[2]);
const raw = fs.readFileSync(process.argv[3]);
const encoded = fs.readFileSync(process.argv[4]);
const out = Buffer.alloc(encoded.length);
let best = Infinity, same = true;
for (let r = 0; r < Number(process.argv[5]); r++) {
  const start = process.hrtime.bigint();
  const n = yencode.decodeTo(encoded, out);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  best = Math.min(best, seconds);
  same = same && n === raw.length && out.subarray(0, n).equals(raw);
}
console.log(`node-yencode ${(encoded.length / best / 1e9).toFixed(2)} ${same ? "identical" : "different"}`);
JS
node "$WORK/node.js" "$NODE_DIR/node_modules/yencode" "$WORK/raw.bin" "$WORK/encoded.txt" "$RUNS" \
  >"$WORK/node.txt"

cat >"$WORK/sabyenc.py" <<'PY'
import sys, time, zlib
import sabyenc3
raw = open(sys.argv[1], "rb").read()
body = open(sys.argv[2], "rb").read()
article = (b"=ybegin line=128 size=%d name=bench.bin\r\n" % len(raw) + body +
           b"=yend size=%d crc32=%08x\r\n.\r\n" % (len(raw), zlib.crc32(raw)))
chunks = [article[i:i + 1048576] for i in range(0, len(article), 1048576)]
best, same = float("inf"), True
for _ in range(int(sys.argv[3])):
    start = time.perf_counter()
    decoded = sabyenc3.decode_usenet_chunks(chunks)[0]
    best = min(best, time.perf_counter() - start)
    same = same and decoded == raw
print("sabyenc %.2f %s" % (len(body) / best / 1e9, "identical" if same else "different"))
PY
"$PYTHON" "$WORK/sabyenc.py" "$WORK/raw.bin" "$WORK/encoded.txt" "$RUNS" >"$WORK/sabyenc.txt"

cat "$WORK/morvex.txt" "$WORK/node.txt" "$WORK/sabyenc.txt" >"$WORK/all.txt"
rate() { awk -v n="$1" '$1 == n { print $2 }' "$WORK/all.txt"; }
best_simd=$(awk '$1 !~ /crc|scalar|node|sabyenc/ { if ($2 > b) b = $2 } END { printf "%.2f", b }' "$WORK/morvex.txt")
identical=$(grep -q different "$WORK/all.txt" && echo no || echo yes)

SECTION=$WORK/section.md
{
  echo "## yEnc decoding"
  echo
  echo "64 MiB of random bytes, yEnc-encoded once ($(stat -c %s "$WORK/encoded.txt") bytes, lines"
  echo "of 128), decoded in memory on one core, best of $RUNS runs; GB/s of encoded input."
  echo
  echo "| decoder | GB/s | output |"
  echo "|---|---|---|"
  while read -r name value same; do echo "| $name | $value | $same |"; done <"$WORK/all.txt"
  echo
  echo "Commands: \`bench/yenc.sh $BUILD\` runs \`morvex-yenc-bench decode RAW ENCODED $RUNS\`"
  echo "(each path of \`TyEnc\`, then the chosen one with \`TCrc32\`), node-yencode 1.2.4"
  echo "\`decodeTo(encoded, preallocatedBuffer)\` and \`sabyenc3.decode_usenet_chunks\` (Debian"
  echo "python3-sabyenc, 1 MiB chunks of the article with its =ybegin and =yend lines)."
} >"$SECTION"
replace_section "## yEnc decoding" "$SECTION" "$RESULTS"
cat "$SECTION"
echo "yenc GB/s: morvex-simd=$best_simd morvex-scalar=$(rate scalar) node-yencode=$(rate node-yencode) sabyenc=$(rate sabyenc) identical=$identical"

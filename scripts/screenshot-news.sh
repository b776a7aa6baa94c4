#!/bin/bash
# Takes docs/screenshot-news.png: the NNTP Explorer under Xvfb listing a loopback INN group of
# multi-part posts, some whole and some with parts missing. The picture is drawn by the window's
# own test (NntpExplorerTest.Screenshot), which posts the articles itself.
#   scripts/screenshot-news.sh [OUTPUT.png]
# Builds nothing: run `make build` first. Needs Xvfb (`make deps`) and INN (tests/servers/inn.sh
# installs it when run as root).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$ROOT/docs/screenshot-news.png}
. "$ROOT/scripts/xvfb-session.sh"
need_tools Xvfb

start_xvfb 1000 640
mkdir -p "$T/shots" "$(dirname "$OUT")"
MORVEX_SCREENSHOT_DIR=$T/shots QT_QPA_PLATFORM=xcb "$BUILD/tests/ui_integration_tests" \
  --gtest_filter='NntpExplorerTest.Screenshot' >"$T/test.out" 2>&1 ||
  { cat "$T/test.out" >&2; exit 1; }
cp "$T/shots/nntp-explorer.png" "$OUT"
echo "screenshot: $OUT"

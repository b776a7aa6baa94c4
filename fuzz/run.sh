#!/bin/bash
# Runs every fuzz target of BUILD for SECONDS each, starting from the seeds in fuzz/corpus/<target>.
# Inputs found on the way are kept in BUILD/corpus; a crash stops the run with its input in
# BUILD/crashes.
#   fuzz/run.sh BUILD SECONDS
set -euo pipefail
BUILD=$1
SECONDS_EACH=$2
HERE=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$BUILD/crashes"
status=0
for target in "$BUILD"/*Fuzz; do
  name=$(basename "$target")
  seeds=$HERE/corpus/$name
  work=$BUILD/corpus/$name
  mkdir -p "$work"
  echo "== $name for ${SECONDS_EACH}s"
  if ! "$target" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$BUILD/crashes/$name-" "$work" "$seeds" 2>"$BUILD/$name.log"; then
    tail -40 "$BUILD/$name.log"
    echo "$name FAILED; the input is in $BUILD/crashes" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$BUILD/$name.log" || true
  fi
done
exit $status

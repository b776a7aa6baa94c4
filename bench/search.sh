#!/bin/bash
# The file search listing 5,000 results of one page from a loopback nginx, with no limit: the
# window's test case SearchTest.FiveThousandResultsAreListedWithoutALimit, RUNS times (median).
# Usage: bench/search.sh BUILD_DIR   (writes its section of bench/RESULTS.md)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/section.sh"
RUNS=${RUNS:-3}
TESTS=$BUILD/tests/ui_integration_tests
times=()
for _ in $(seq "$RUNS"); do
  line=$(QT_QPA_PLATFORM=offscreen "$TESTS" \
    --gtest_filter=SearchTest.FiveThousandResultsAreListedWithoutALimit 2>/dev/null | grep '^search: ')
  times+=("$(awk '{print $6}' <<<"$line")")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
SECTION=$(mktemp)
trap 'rm -f "$SECTION"' EXIT
{
  echo "## File search: 5,000 results"
  echo
  echo "One result page of 5,000 links from nginx on 127.0.0.1, limit \"All\", from Search to the"
  echo "count shown (fetch, parse, rules, rows), median of $RUNS runs: **$median ms** (runs: ${times[*]} ms)."
  echo
  echo "Command: \`bench/search.sh $BUILD\`"
} >"$SECTION"
replace_section "## File search: 5,000 results" "$SECTION" "$RESULTS"
cat "$SECTION"

# Sourced by the benchmark scripts once they have set HERE: the tree, the build directory given
# as their first argument (build/ by default), the morvex binary, the results file and
# need_package (installs a missing tool as root, or prints the apt-get line).
ROOT=$(cd "$HERE/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
MORVEX=$BUILD/src/app/morvex
RESULTS=$HERE/RESULTS.md
. "$ROOT/tests/servers/common.sh"

# run_rounds: RUNS rounds of `run TOOL` (a line "wall cpu rss-KB ok") for each tool of TOOLS, the
# tools in turns; median TOOL then gives the line of its median wall time, median_table the
# lines "tool wall cpu rss-KB ok" for tool_table.
run_rounds() {
  declare -gA ALL=()
  local tool
  for _ in $(seq "$RUNS"); do
    for tool in $TOOLS; do ALL[$tool]+="$(run "$tool")"$'\n'; done
  done
}
median() { printf '%s' "${ALL[$1]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p"; }
median_table() {
  local tool
  for tool in $TOOLS; do echo "$tool $(median "$tool")"; done
}

# replace_section HEADING SECTION_FILE RESULTS: puts the text of SECTION_FILE (which starts with
# the line HEADING) into RESULTS in place of the section of that heading, up to the next "## "
# heading, or appends it.
replace_section() {
  local heading=$1 section=$2 results=$3
  touch "$results"
  awk -v section="$section" -v heading="$heading" '
    BEGIN { while ((getline line < section) > 0) text = text line "\n" }
    $0 == heading { skipping = 1; if (!done) { printf "%s", text; done = 1 }; next }
    skipping && /^## / { skipping = 0; print ""; }
    !skipping { print }
    END { if (!done) { if (NR > 0) print ""; printf "%s", text } }
  ' "$results" >"$results.new"
  mv "$results.new" "$results"
}

# tool_table TABLE REF: the Markdown table of TABLE's lines "tool wall cpu rss-KB ok", wall and
# CPU also as ratios to those of the tool REF.
tool_table() {
  local table=$1 ref=$2 rw rc
  rw=$(awk -v t="$ref" '$1 == t {print $2}' <<<"$table")
  rc=$(awk -v t="$ref" '$1 == t {print $3}' <<<"$table")
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2f", a/b; else print "-" }'; }
  echo "| tool | wall s | CPU s (user+sys) | peak RSS MB | wall / $ref | CPU / $ref | sha256 |"
  echo "|---|---|---|---|---|---|---|"
  while read -r tool wall cpu rss ok; do
    echo "| $tool | $wall | $cpu | $((rss / 1024)) | $(ratio "$wall" "$rw") | $(ratio "$cpu" "$rc") | $ok |"
  done <<<"$table"
}

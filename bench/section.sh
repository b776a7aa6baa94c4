# Sourced by the benchmark scripts.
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

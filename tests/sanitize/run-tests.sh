#!/bin/sh
# Runs the tests of a sanitizer build directory (further arguments go to ctest). Every report is
# written under <dir>/reports, so one from a process a test starts (the morvex executable), whose
# exit status the test may expect to be non-zero anyway, fails the run too.
set -u
dir=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
reports=$dir/reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:suppressions=$here/asan.supp:exitcode=86:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=86:log_path=$reports/ubsan"
export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:exitcode=86:suppressions=$here/tsan.supp:log_path=$reports/tsan"
cd "$dir" && ctest --output-on-failure "$@"
status=$?
if [ -n "$(ls -A "$reports")" ]; then
  cat "$reports"/*
  echo "$(ls "$reports" | wc -l) sanitizer report(s) in $reports" >&2
  exit 1
fi
exit $status

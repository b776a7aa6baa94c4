#!/bin/sh
# Side-by-side benchmarks against the usual command-line downloaders; results go to
# bench/RESULTS.md. The comparisons arrive with the HTTP transfers.
echo "No benchmarks yet: the HTTP comparison arrives with the HTTP transfers."

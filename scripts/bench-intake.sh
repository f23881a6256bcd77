#!/usr/bin/env bash
# Builds the benchmarks (Release), makes a tree of 100,000 files in 10,000
# folders and one of 1,000,000 files, and measures the drop intake and the
# refresh on both; prints the ratios against the minimal system calls.
# The trees go to ${TOLVANE_BENCH_DIR:-/tmp/tolvane-bench} (about 4 GB of inodes for the large one).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTOLVANE_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target tolvane_tree_gen intake_bench

dir=${TOLVANE_BENCH_DIR:-/tmp/tolvane-bench}
mkdir -p "$dir"
[ -d "$dir/t100k" ] || build-bench/bench/tolvane_tree_gen "$dir/t100k" 100000 10000
[ -d "$dir/t1m" ] || build-bench/bench/tolvane_tree_gen "$dir/t1m" 1000000 10000

export QT_QPA_PLATFORM=offscreen
# Each report is shown as it comes and kept in a file of its own for the
# figure (tee to /dev/stderr would reopen a redirected log at its start).
out=$(mktemp)
trap 'rm -f "$out"' EXIT
intake() { build-bench/bench/intake_bench "$1" | tee "$out"; }
intake "$dir/t100k"
small=$(sed -n 's/^intake seconds: //p' "$out")
intake "$dir/t1m"
large=$(sed -n 's/^intake seconds: //p' "$out")
awk -v s="$small" -v l="$large" 'BEGIN { printf "ratio 1M/100k intake time = %.2f   (target <= 11)\n", l / s }'

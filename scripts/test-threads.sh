#!/usr/bin/env bash
# The tests of the code that runs on several threads (the row pool, the
# parallel refresh, the run's open-ahead and write-ahead with its put-back,
# the journal's sync thread, the undo, the link look-ups), built with
# ThreadSanitizer and run once. The Qt-free part only: Qt itself is not built
# for ThreadSanitizer, and its own threads would be reported.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build-threads
targets=(posix_file_system_test fact_reader_test intake_test apply_run_test apply_run_safety_test undo_test)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DTOLVANE_BUILD_GUI=OFF \
    -DTOLVANE_WERROR=ON -DTOLVANE_SANITIZE_THREADS=ON
cmake --build "$build" --target "${targets[@]}"

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
pattern=$(IFS='|'; echo "^(${targets[*]})")
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -R "$pattern"

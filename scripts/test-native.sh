#!/usr/bin/env bash
# One native pass: installs what is missing, checks that every C++ file is
# formatted as .clang-format says, builds Tolvane with its tests (warnings as
# errors) and runs them. TOLVANE_SANITIZE=ON builds and runs them
# under AddressSanitizer and UndefinedBehaviorSanitizer instead, in a folder
# of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

sanitize=${TOLVANE_SANITIZE:-OFF}
build=build-tests
[ "$sanitize" = ON ] && build=build-sanitize

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON \
    -DTOLVANE_WERROR=ON -DTOLVANE_SANITIZE="$sanitize"
cmake --build "$build" --target check-format
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

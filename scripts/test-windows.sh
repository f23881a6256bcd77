#!/usr/bin/env bash
# Cross-builds the Qt-free libraries and their tests for 64-bit Windows with
# mingw-w64 and runs the tests under Wine. The Wine prefix is private to the
# build folder; one Wine server is kept running for the whole ctest run, so
# that each test executable starts in milliseconds, and stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows-core

build=${TOLVANE_WINDOWS_BUILD:-build-windows}

# Test executables that check POSIX specifics (statx birth times, a tmpfs
# mounted read-only); the shared backend cases cover the same on Windows.
skip="file_time_stuff_test;apply_run_test"

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DTOLVANE_BUILD_GUI=OFF -DBUILD_TESTING=ON -DTOLVANE_WERROR=ON \
    -DTOLVANE_SKIP_TESTS="$skip"
cmake --build "$build" -j 2

# Wine takes the time zone and the regional settings from the environment,
# and writes the locale's defaults into the prefix when they change.
export TZ=Europe/Berlin LANG=de_DE.UTF-8 LC_ALL= LC_TIME=de_DE.UTF-8
export WINEPREFIX="$PWD/$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
stop_server() { wineserver -k 2>/dev/null || true; }
trap stop_server EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1
    wineserver -w
fi
wineserver -p
# The short date as a German Windows has it (Wine's own German form drops
# the leading zeros).
wine reg add 'HKCU\Control Panel\International' /v sShortDate /d dd.MM.yyyy /f >/dev/null 2>&1

# Cases that write flag words Wine cannot keep on its Linux files (every file
# stays archive); they run on Windows itself and natively.
export GTEST_FILTER='-WorkListTest.RefreshFillsEveryRowAndWritesTheStatistics:WorkListTest.VanishedEntryShowsItsReasonAndTheRefreshGoesOn:WorkListTest.DateFieldsNeedASelectionAndTheTimeSwitch:WorkListTest.SelectionModes:Cases/BoxStates.*'

ctest --test-dir "$build" --output-on-failure -j 2

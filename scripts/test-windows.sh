#!/usr/bin/env bash
# Cross-builds Tolvane and its tests for 64-bit Windows with mingw-w64 and
# runs every test under Wine: the whole program against Qt built for Windows
# (scripts/build-qt-windows.sh, built once into a cache), or with
# TOLVANE_WINDOWS_GUI=OFF the Qt-free libraries alone. The Wine prefix is
# private to the build folder; one Wine server is kept running for the whole
# ctest run, so that each test executable starts in milliseconds, and
# stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

gui=${TOLVANE_WINDOWS_GUI:-ON}
if [ "$gui" = ON ]; then
    scripts/install-deps.sh windows
    build=${TOLVANE_WINDOWS_BUILD:-build-windows-qt}
else
    scripts/install-deps.sh windows-core
    build=${TOLVANE_WINDOWS_BUILD:-build-windows}
fi

# Test executables that check POSIX specifics (statx birth times, a tmpfs
# mounted read-only); the shared backend cases cover the same on Windows.
skip="file_time_stuff_test;apply_run_test"

source scripts/windows-common.sh
if [ "$gui" = ON ]; then
    tolvane_configure_windows "$build" "$skip"
else
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DTOLVANE_BUILD_GUI=OFF -DBUILD_TESTING=ON -DTOLVANE_WERROR=ON \
        -DTOLVANE_SKIP_TESTS="$skip"
fi
cmake --build "$build" -j 2

export WINEPREFIX="$PWD/$build/wine-prefix"
stop_server() { wineserver -k 2>/dev/null || true; }
trap stop_server EXIT
tolvane_start_wine

if [ "$gui" = ON ]; then
    # Wine hands a program no QT_* variable from the Linux environment; the
    # user's environment in the registry reaches it. Without the stderr
    # switch QtTest's output goes to OutputDebugString and is lost.
    wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d offscreen /f >/dev/null 2>&1
    wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f >/dev/null 2>&1
    # Qt's DLLs and the mingw runtime they link; Qt finds its plugins beside
    # its own DLLs.
    # Qt's German texts where Qt looks for its own, as Debian has them.
    install -D -m 644 /usr/share/qt6/translations/qtbase_de.qm "$tolvane_qt/translations/qtbase_de.qm"
    WINEPATH=$(winepath -w "$tolvane_qt/bin")
    for dll in "${tolvane_mingw_runtime[@]}"; do
        WINEPATH+=";$(winepath -w "$(dirname "$dll")")"
    done
    export WINEPATH
fi

# Cases that write flag words Wine cannot keep on its Linux files (every file
# stays archive); they run on Windows itself and natively.
export GTEST_FILTER='-WorkListTest.RefreshFillsEveryRowAndWritesTheStatistics:WorkListTest.VanishedEntryShowsItsReasonAndTheRefreshGoesOn:WorkListTest.DateFieldsNeedASelectionAndTheTimeSwitch:WorkListTest.SelectionModes:Cases/BoxStates.*'

ctest --test-dir "$build" --output-on-failure -j 2

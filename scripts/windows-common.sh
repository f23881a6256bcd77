# Shared by the scripts that cross-build Tolvane for Windows and run it under
# Wine (test-windows.sh, package-windows.sh, test-windows-package.sh); sourced,
# from the repository's root.

# Qt for Windows (scripts/build-qt-windows.sh) and the mingw runtime DLLs its
# own DLLs link.
tolvane_qt=$(scripts/build-qt-windows.sh --prefix)
tolvane_mingw_runtime=(
    "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)"
    "$(x86_64-w64-mingw32-g++-posix -print-file-name=libgcc_s_seh-1.dll)"
    "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)"
)

# Configures the whole program with its tests in folder $1. Qt's toolchain
# file names the compilers Qt was built with; ours is chained in for the
# static runtime and Wine as the tests' emulator.
tolvane_configure_windows() {
    cmake -S . -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$tolvane_qt/lib/cmake/Qt6/qt.toolchain.cmake" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DTOLVANE_BUILD_GUI=ON -DBUILD_TESTING=ON -DTOLVANE_WERROR=ON \
        -DTOLVANE_SKIP_TESTS="${2:-}"
}

# Makes the Wine prefix $WINEPREFIX if it is missing and starts its server,
# which stays until `wineserver -k` (the callers' exit trap). Wine takes the
# time zone and the regional settings from the environment.
tolvane_start_wine() {
    export TZ=Europe/Berlin LANG=de_DE.UTF-8 LC_ALL= LC_TIME=de_DE.UTF-8
    export WINEDEBUG=${WINEDEBUG:--all}
    # No Mono or Gecko installer prompts, and no Linux menu entries for what
    # an installer puts into the Start menu.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot --init >/dev/null 2>&1
        wineserver -w
    fi
    wineserver -p
    # The short date as a German Windows has it (Wine's own German form
    # drops the leading zeros).
    wine reg add 'HKCU\Control Panel\International' /v sShortDate /d dd.MM.yyyy /f >/dev/null 2>&1
}

#!/usr/bin/env bash
# Cross-builds the part of Qt that Tolvane and its tests use for 64-bit
# Windows, from Debian's own qt6-base source package, with mingw-w64 and the
# host tools of qt6-base-dev-tools. The result is installed into a cache
# outside the clone, keyed by the Qt version and everything that shapes the
# build, and reused by every later build; a stamp file written last marks it
# finished. Nothing is fetched but from Debian's archive.
#
# Usage: scripts/build-qt-windows.sh             build (if needed)
#        scripts/build-qt-windows.sh --prefix    print the cache folder only
# Environment: TOLVANE_QT_CACHE (the folder holding the caches),
#              TOLVANE_QT_WORK (the build folder, kept until the cache is
#              finished; default: work-qt-<version> beside the caches),
#              TOLVANE_QT_JOBS (parallel jobs, default 2).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

qt_version=6.4.2
# The exact Debian source; a new revision makes a new cache.
source_version=6.4.2+dfsg-10
toolchain=$here/qt-windows/toolchain.cmake
patches=("$here"/qt-windows/patches/*.patch)

# Only what the program and its tests use: Core, Gui, Widgets, Network, Test;
# the windows and offscreen platforms and the windowsvista style.
options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    # FEATURE_opengl=OFF alone keeps dynamic OpenGL on.
    -DINPUT_opengl=no
    -DFEATURE_opengl=OFF
    -DFEATURE_vulkan=OFF
    # Debian's source drops the bundled Wintab headers.
    -DFEATURE_tabletevent=OFF
    # With the patch in qt-windows/patches: qwindows falls back to GDI fonts.
    -DFEATURE_direct2d=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_ssl=OFF
    -DFEATURE_openssl=OFF
    # Without this the Schannel TLS plugin is built, and fails, with ssl off.
    -DFEATURE_schannel=OFF
    -DFEATURE_zstd=OFF
    -DFEATURE_brotli=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_gif=OFF
    # Bundled third-party code only: mingw-w64 has next to none of it, and
    # the offscreen platform the tests run on needs the bundled FreeType.
    -DFEATURE_freetype=ON
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_pkg_config=OFF
)

key=$( {
    echo "$source_version"
    printf '%s\n' "${options[@]}"
    cat "$toolchain" "${patches[@]}"
} | sha256sum | cut -c1-12)

if [ -n "${TOLVANE_QT_CACHE:-}" ]; then
    cache_root=$TOLVANE_QT_CACHE
elif [ -w /var/cache ] || [ -w /var/cache/tolvane ]; then
    cache_root=/var/cache/tolvane
else
    cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/tolvane
fi
prefix=$cache_root/qt-$qt_version-mingw-$key
stamp=$prefix/.tolvane-complete

if [ "${1:-}" = --prefix ]; then
    echo "$prefix"
    exit 0
fi
if [ -f "$stamp" ]; then
    echo "Qt $qt_version for Windows: using $prefix"
    exit 0
fi

mkdir -p "$cache_root"
# One build at a time; a second caller waits and then reuses it.
exec 9>"$cache_root/.qt-$qt_version.lock"
if ! flock -n 9; then
    echo "Qt $qt_version for Windows: another build of $prefix is running, waiting for it"
    flock 9
fi
if [ -f "$stamp" ]; then
    echo "Qt $qt_version for Windows: using $prefix"
    exit 0
fi

# The build folder is kept until the cache is finished, and is the same for
# every set of options: after a change only what it touches is built again.
work=${TOLVANE_QT_WORK:-$cache_root/work-qt-$qt_version}
log=$work/build.log
mkdir -p "$work"
started=$(date +%s)
echo "Qt $qt_version for Windows: building into $prefix (log: $log)"
echo "This takes about an hour on two cores, once per machine."

# The source package, unpacked with Debian's patches, then ours.
src=$work/qt6-base-${source_version%-*}
if [ ! -f "$work/.patched" ]; then
    rm -rf "$src"
    if ! (cd "$work" && apt-get source --only-source -qq "qt6-base=$source_version") >>"$log" 2>&1; then
        # deb-src is off on a stock Debian 12; enable it in a file of its own.
        sources=/etc/apt/sources.list.d/tolvane-deb-src.sources
        if [ "$(id -u)" -ne 0 ]; then
            echo "apt-get source qt6-base failed; enable deb-src or run this script as root" >&2
            exit 1
        fi
        cat >"$sources" <<'EOF'
# Source packages, for Tolvane's scripts/build-qt-windows.sh.
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
        apt-get update -qq
        rm -rf "$src"
        (cd "$work" && apt-get source --only-source -qq "qt6-base=$source_version") >>"$log" 2>&1
    fi
    for p in "${patches[@]}"; do
        echo "Applying $(basename "$p")"
        patch -d "$src" -p1 --forward <"$p" >>"$log"
    done
    touch "$work/.patched"
fi

echo "Configuring ($(date -u +%H:%M:%S))"
cmake -S "$src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${options[@]}" >>"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    echo "Configuring Qt failed; the whole log is $log" >&2
    exit 1
}

echo "Building ($(date -u +%H:%M:%S))"
# Ninja's own [done/total] lines, thinned to one in 25 for the terminal.
export NINJA_STATUS='[%f/%t] '
set +e
ninja -C "$work/build" -j "${TOLVANE_QT_JOBS:-2}" 2>&1 | tee -a "$log" |
    awk '/^\[[0-9]+\/[0-9]+\]/ { s = $1; gsub(/[][]/, "", s); split(s, n, "/"); if (n[1] % 25 == 0 || n[1] == n[2]) { printf "  %s/%s steps (%d%%)\n", n[1], n[2], 100 * n[1] / n[2]; fflush() } }
         /error|Error|FAILED/ { print; fflush() }'
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
    echo "Building Qt failed; the whole log is $log" >&2
    exit 1
fi

echo "Installing ($(date -u +%H:%M:%S))"
rm -rf "$prefix"
cmake --install "$work/build" >>"$log" 2>&1
# The offscreen platform (the tests) reads its fonts from <prefix>/lib/fonts.
mkdir -p "$prefix/lib/fonts"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
    "$prefix/lib/fonts/"
cp "$log" "$prefix/build.log"
elapsed=$(($(date +%s) - started))
printf 'Qt %s for Windows built in %d min %d s\n' "$qt_version" $((elapsed / 60)) $((elapsed % 60)) |
    tee "$prefix/build-time.txt"
touch "$stamp"
rm -rf "$work"

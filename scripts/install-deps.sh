#!/usr/bin/env bash
# Installs every Debian 12 package Tolvane needs to build, test and run, and
# the German locale that the date column is shown in. Run as root; safe to
# run again (it installs only what is missing).
# Usage: scripts/install-deps.sh [windows-core|windows]
#   windows-core  also what cross-builds the Qt-free part for Windows and
#                 runs its tests under Wine
#   windows       also what cross-builds the whole program and its Qt, packs
#                 the zip and the installer and tests them under Wine; builds
#                 Qt for Windows the first time (scripts/build-qt-windows.sh)
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-translations-l10n
    qt6-svg-dev qt6-image-formats-plugins libgl-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    locales tzdata attr
    ntfs-3g dosfstools
    fuse3 libfuse3-dev
    xvfb xauth imagemagick xdotool fonts-dejavu-core fonts-liberation
    dbus at-spi2-core
    clang-format clang-tidy
    desktop-file-utils
)

case "${1:-}" in
    windows-core)
        packages+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64 googletest)
        ;;
    windows)
        packages+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64 googletest
            dpkg-dev patch librsvg2-bin icoutils nsis zip unzip)
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages: ${missing[*]} (run this script as root)" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The date column follows LC_TIME; the tests pin it to German.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "The locale de_DE.UTF-8 is missing (run this script as root)" >&2
        exit 1
    fi
    sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
fi

# Qt for Windows, built once per machine into a cache (about an hour the
# first time); later runs only check the cache's stamp.
if [ "${1:-}" = windows ]; then
    "$(dirname "$0")/build-qt-windows.sh"
fi

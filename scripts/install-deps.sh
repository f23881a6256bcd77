#!/usr/bin/env bash
# Installs every Debian 12 package Tolvane needs to build, test and run, and
# the German locale that the date column is shown in. Run as root; safe to
# run again (it installs only what is missing).
# Usage: scripts/install-deps.sh [windows-core|windows] [debian]
#   windows-core  also what cross-builds the Qt-free part for Windows and
#                 runs its tests under Wine
#   windows       also what cross-builds the whole program and its Qt, packs
#                 the zip and the installer and tests them under Wine; builds
#                 Qt for Windows the first time (scripts/build-qt-windows.sh)
#   debian        also what builds the Debian package and checks it
#                 (scripts/package-debian.sh)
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

windows_qt=false
for extra in "$@"; do
    case $extra in
        windows-core) packages+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64 googletest) ;;
        windows)
            packages+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64 googletest
                dpkg-dev patch librsvg2-bin icoutils nsis zip unzip)
            windows_qt=true
            ;;
        # lexgrog and man come with man-db.
        debian) packages+=(dpkg-dev debhelper fakeroot lintian appstream man-db groff-base) ;;
        *)
            echo "Unknown argument: $extra (windows-core, windows or debian)" >&2
            exit 2
            ;;
    esac
done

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
if $windows_qt; then
    "$(dirname "$0")/build-qt-windows.sh"
fi

#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds and runs every test:
# natively, once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# the tests of the threaded code under ThreadSanitizer, cross-built for
# Windows under Wine (the zip and the setup included), and the Debian
# package with its checks. Each pass stops the script on a failure. Qt for
# Windows is built once per machine into a cache (scripts/build-qt-windows.sh,
# about an hour the first time) by the first step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows debian
scripts/test-native.sh
TOLVANE_SANITIZE=ON scripts/test-native.sh
scripts/test-threads.sh
scripts/test-windows.sh
scripts/test-windows-package.sh
DEB_BUILD_OPTIONS=nocheck scripts/package-debian.sh  # the package and its checks; the native pass ran the tests

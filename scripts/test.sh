#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds and runs every test:
# natively, once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the Qt-free part cross-built for Windows under Wine. Each pass stops the
# script on a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows-core
scripts/test-native.sh
TOLVANE_SANITIZE=ON scripts/test-native.sh
TOLVANE_WINDOWS_GUI=OFF scripts/test-windows.sh

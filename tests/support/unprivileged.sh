#!/usr/bin/env bash
# Runs a test executable as the user nobody, where root passes by every
# permission check that a user meets. Skips (exit 77) with the reason when
# the tests are not run as root, or when nobody cannot reach the executable.
set -u
exe=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: the tests run unprivileged already"
    exit 77
fi
if ! command -v setpriv >/dev/null; then
    echo "skipped: setpriv (util-linux) is not installed"
    exit 77
fi
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
if ! "${as_nobody[@]}" test -x "$exe"; then
    echo "skipped: the user nobody cannot reach $exe"
    exit 77
fi
# Somewhere nobody may write; the executable's own folder is root's.
cd /tmp || exit 1
exec "${as_nobody[@]}" env HOME=/tmp XDG_RUNTIME_DIR= "$exe" "$@"

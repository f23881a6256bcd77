#!/usr/bin/env bash
# Builds the Debian package build-deb/tolvane_<version>_amd64.deb with
# dpkg-buildpackage from a copy of the working tree (its tracked and new,
# not ignored files), then checks it: lintian allows no error and no warning,
# the AppStream file passes "appstreamcli validate --strict", and
# tests/packaging/check-debian-package.sh unpacks it into a throw-away root
# and checks what it installs. Installs what it needs first (as root).
# DEB_BUILD_OPTIONS=nocheck leaves the tests out of the package build.
# Usage: scripts/package-debian.sh [--reuse]
#   --reuse  builds on in the previous build's tree (dpkg-buildpackage -nc):
#            only what changed is compiled again; for trying out changes.
set -euo pipefail
reuse=false
case "${1:-}" in
    --reuse) reuse=true ;;
    "") ;;
    *)
        echo "Unknown argument: $1 (--reuse or none)" >&2
        exit 2
        ;;
esac
cd "$(dirname "$0")/.."
scripts/install-deps.sh debian

# The version has one source, project(VERSION) in CMakeLists.txt; the
# changelog must name the same.
version=$(sed -n '/^project(Tolvane/,/)/s/^ *VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ -z "$version" ] || [ "$version" != "$changelog_version" ]; then
    echo "debian/changelog names version $changelog_version, CMakeLists.txt ${version:-none}:" \
        "add a changelog entry (dch -v $version)" >&2
    exit 1
fi

out=build-deb
source_copy=$out/tolvane-$version
$reuse || rm -rf "$out"
mkdir -p "$source_copy"
git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -cf - | tar -xf - -C "$source_copy"
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo

# Two jobs at most unless asked otherwise: the machine is shared.
case " ${DEB_BUILD_OPTIONS:-} " in
    *" parallel="*) ;;
    *) export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=2" ;;
esac
started=$SECONDS
no_clean=()
$reuse && no_clean=(--no-pre-clean)
(cd "$source_copy" && nice -n 10 dpkg-buildpackage -us -uc -b "${no_clean[@]}")
echo "dpkg-buildpackage took $((SECONDS - started)) s (DEB_BUILD_OPTIONS=$DEB_BUILD_OPTIONS)"

deb=$out/tolvane_${version}_amd64.deb
changes=$out/tolvane_${version}_amd64.changes
echo "--- lintian"
lintian --info --display-info --fail-on error,warning "$changes"
echo "lintian: no error, no warning"

tests/packaging/check-debian-package.sh "$deb"
echo "$deb: $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb" Depends Recommends Installed-Size

#!/usr/bin/env bash
# Unpacks a built tolvane .deb into a throw-away root and checks that every
# file lies where the desktop, the file managers, man and the software centre
# look for it, that each of them is valid, and that the installed program
# starts and opens its help page. Prints what it checked; exits 1 on the
# first fault.
# Usage: tests/packaging/check-debian-package.sh tolvane_<version>_amd64.deb
set -euo pipefail
deb=$(realpath "$1")
cd "$(dirname "$0")/../.."

work=$(mktemp -d /tmp/tolvane-deb-check.XXXXXX)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
ok() { echo "ok: $*"; }

version=$(dpkg-deb --field "$deb" Version)
app_id=example.orbisto.tolvane

# Exactly these files, no more: a stray or a missing one is a fault of the
# install rules. Where each is looked for: $PATH; the XDG data folders
# (applications, icons/hicolor, metainfo); Dolphin's kio/servicemenus and
# Nemo's nemo/actions under them; man's /usr/share/man and its de/ folder.
expected="usr/bin/tolvane
usr/share/applications/$app_id.desktop
usr/share/doc/tolvane/changelog.gz
usr/share/doc/tolvane/copyright
usr/share/icons/hicolor/16x16/apps/tolvane.svg
usr/share/icons/hicolor/scalable/apps/tolvane.svg
usr/share/kio/servicemenus/tolvane-attribute.desktop
usr/share/lintian/overrides/tolvane
usr/share/man/de/man1/tolvane.1.gz
usr/share/man/man1/tolvane.1.gz
usr/share/metainfo/$app_id.metainfo.xml
usr/share/nemo/actions/tolvane.nemo_action
usr/share/tolvane/hilfe.htm"
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    fail "the package's files differ from the expected ones (< expected, > packaged)"
fi
ok "$(echo "$actual" | wc -l) files, each in its place"

[ -x "$root/usr/bin/tolvane" ] || fail "usr/bin/tolvane is not executable"
find "$root/usr/share" -type f -perm /111 | grep . >&2 && fail "executable files under usr/share"
ok "only the program is executable"

# Desktop files: valid, starting the program with the chosen files, with an
# icon the hicolor theme has.
for file in "$root/usr/share/applications/$app_id.desktop" \
    "$root/usr/share/kio/servicemenus/tolvane-attribute.desktop"; do
    desktop-file-validate "$file" || fail "desktop-file-validate refuses $file"
done
for file in "$root/usr/share/applications/$app_id.desktop" \
    "$root/usr/share/kio/servicemenus/tolvane-attribute.desktop" \
    "$root/usr/share/nemo/actions/tolvane.nemo_action"; do
    grep -qx 'Exec=tolvane %F' "$file" || fail "$file does not start 'tolvane %F'"
    icon=$(sed -n 's/^Icon\(-Name\)\?=//p' "$file" | head -n 1)
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$file: no hicolor icon '$icon'"
done
grep -qx 'Name=Attribute und Datum mit Tolvane einstellen' "$root/usr/share/nemo/actions/tolvane.nemo_action" ||
    fail "the Nemo action lacks its menu entry"
grep -qx 'Dependencies=tolvane;' "$root/usr/share/nemo/actions/tolvane.nemo_action" ||
    fail "the Nemo action does not depend on the program"
ok "launcher entry, Dolphin service menu and Nemo action valid, with their icon"

# Manual pages: man finds the English and the German one, both render
# without a warning, and lexgrog reads their NAME lines (as mandb will).
manpath=$root/usr/share/man
# (MANPATH, not --manpath: man-db looks into the language folders only then.)
[ "$(MANPATH=$manpath man -L en -w tolvane)" = "$manpath/man1/tolvane.1.gz" ] ||
    fail "man does not find the English page"
[ "$(MANPATH=$manpath man -L de_DE.UTF-8 -w tolvane)" = "$manpath/de/man1/tolvane.1.gz" ] ||
    fail "man does not find the German page"
for page in "$manpath/man1/tolvane.1.gz" "$manpath/de/man1/tolvane.1.gz"; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings on $page: $warnings"
    lexgrog "$page" | grep -q ': "tolvane - ' || fail "lexgrog finds no NAME line in $page"
    zcat "$page" | grep -q "Tolvane $version" || fail "$page does not name version $version"
done
ok "manual pages in English and German"

# The software centre's entry: strict validation, also against the desktop
# file it names. The validator does not know the reserved top-level domain
# "example" of the maker's address, which the id follows: that one hint
# (cid-maybe-not-rdns) is lowered to pedantic.
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
appstreamcli validate --strict --no-net --override=cid-maybe-not-rdns=pedantic "$metainfo" ||
    fail "appstreamcli validate refuses $metainfo"
appstreamcli validate-tree --strict --no-net --override=cid-maybe-not-rdns=pedantic "$root" ||
    fail "appstreamcli validate-tree refuses the package's tree"
grep -q "<release version=\"$version\"" "$metainfo" || fail "$metainfo has no release $version"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "$metainfo does not name the launcher entry"
ok "AppStream metadata"

# The installed program: its version, and its help page opened through the
# desktop. A stand-in xdg-open records what Qt hands it; the window runs on
# a virtual screen of its own, with a session folder of its own, so that it
# meets no other Tolvane window.
program=$root/usr/bin/tolvane
[ "$(QT_QPA_PLATFORM=offscreen "$program" --version)" = "Tolvane $version" ] || fail "tolvane --version"
ok "the installed program starts: $("$program" --version)"

mkdir -p "$work/bin" "$work/home" "$work/state" "$work/runtime"
chmod 700 "$work/runtime"
opened=$work/opened
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' "$opened" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null &
xvfb=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$work/bin:$PATH" HOME="$work/home" \
    XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime" "$program" >"$work/program.log" 2>&1 &
window_program=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tolvane$' | head -n 1) ||
    fail "the installed program shows no window: $(cat "$work/program.log")"
# No window manager: the window has no frame. "H&ilfe" shares its access key
# with "&Info", so it is clicked: its middle lies at 8077 x 5077 of the
# window's 9375 x 6105 twips.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH * 8077 / 9375)) $((HEIGHT * 5077 / 6105)) click 1
for _ in $(seq 100); do [ -s "$opened" ] && break; sleep 0.1; done
kill "$window_program" 2>/dev/null || true
wait "$window_program" 2>/dev/null || true
help_url="file://$root/usr/share/tolvane/hilfe.htm"
[ "$(cat "$opened" 2>/dev/null)" = "$help_url" ] ||
    fail "\"Hilfe\" opened '$(cat "$opened" 2>/dev/null)', not $help_url; the program said: $(cat "$work/program.log")"
ok "the installed program opens its help page $help_url"
echo "all checks passed: $deb"

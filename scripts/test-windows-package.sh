#!/usr/bin/env bash
# Tests what scripts/package-windows.sh makes, under Wine on a virtual display
# (Xvfb) in a fresh Wine prefix:
#  1. the portable folder: tolvane.exe starts from it and loads every DLL the
#     folder holds, and no DLL of its own from anywhere else (+loaddll);
#  2. the setup: installs silently (/S) for the current user; the installed
#     program, started with a folder on its command line, takes the folder's
#     entries as one drop, and a change made from the keyboard (hidden on,
#     a new last-write time) reaches the disk; the uninstaller removes every
#     file, link and registry key the setup wrote.
# With --screenshot FILE it saves the window after the change as a PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
screenshot=
if [ "${1:-}" = --screenshot ]; then
    screenshot=$(realpath -m "$2")
fi

scripts/package-windows.sh
source scripts/windows-common.sh
build=${TOLVANE_WINDOWS_BUILD:-build-windows-qt}
version=$(sed -n 's/^inline constexpr const char\* kText = "\(.*\)";$/\1/p' "$build/generated/tolvane/version.h")
dist=$PWD/$build/dist
work=$PWD/$build/package-test
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A display of our own, and a Wine server that goes with this script.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
export WINEPREFIX=$work/prefix
cleanup() {
    wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
tolvane_start_wine

# Waits up to $2 seconds for a visible window named $1; prints its id.
window_named() {
    timeout "$2" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# Waits up to 60 s for the process $1 to end.
wait_for_end() {
    for _ in $(seq 600); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    fail "process $1 did not end"
}

echo "== The portable folder"
unzip -q "$dist/Tolvane-$version-win64.zip" -d "$work/portable"
folder=$work/portable/Tolvane-$version-win64
WINEDEBUG=+loaddll wine "$folder/tolvane.exe" 2>"$work/loaddll.log" &
program=$!
id=$(window_named '^Tolvane$' 60) || true
[ -n "$id" ] || fail "the portable tolvane.exe showed no window"
xdotool windowfocus --sync "$id"
sleep 0.5
xdotool key alt+e
wait_for_end "$program"
# Wine's own DLLs load as "builtin"; ours as "native", each from the folder.
loaded=$(sed -n 's/.*Loaded L"\(.*\)" at [0-9a-fA-F]*: native$/\1/p' "$work/loaddll.log" |
    sed 's/\\\\/\\/g' | sort -u)
folder_win=$(winepath -w "$folder")
outside=$(grep -viF "$folder_win\\" <<<"$loaded" || true)
[ -z "$outside" ] || fail "DLLs loaded from outside the folder: $outside"
while read -r dll; do
    grep -qixF "$folder_win\\${dll//\//\\}" <<<"$loaded" || fail "$dll is in the folder but never loaded"
done < <(cd "$folder" && find . -name '*.dll' | sed 's|^\./||')
echo "Loaded from the folder:"
sed "s|^.*$(sed 's/[]\\.*^$[]/\\&/g' <<<"$folder_win")\\\\||" <<<"$loaded" | sed 's/^/  /'

echo "== The setup, silently, for this user"
wine "$dist/Tolvane-$version-setup.exe" /S || fail "the setup failed"
installed=$(wine reg query 'HKCU\Software\Tolvane' /v InstallLocation 2>/dev/null |
    sed -n 's/.*REG_SZ[[:space:]]*//p' | tr -d '\r')
[ -n "$installed" ] || fail "the setup wrote no install location"
installed_unix=$(winepath -u "$installed")
[ -f "$installed_unix/tolvane.exe" ] || fail "no tolvane.exe in $installed"
[ -f "$installed_unix/hilfe.htm" ] || fail "no hilfe.htm in $installed"
# The version resource names the version of the project.
wrestool -x --raw --type=16 "$installed_unix/tolvane.exe" | strings -el | grep -A1 -x FileVersion |
    grep -qx "$version" || fail "tolvane.exe's version resource does not say $version"
wine reg query 'HKCU\Software\Classes\Directory\shell\Tolvane.Attribute' 2>/dev/null |
    grep -q 'Attribute und Datum mit Tolvane einstellen' || fail "no context menu entry for folders"
start_menu=$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")/Microsoft/Windows/Start\ Menu/Programs
[ -f "$start_menu/Tolvane.lnk" ] || fail "no Start menu entry"

echo "== The installed program: a folder on the command line, a change from the keyboard"
data=$WINEPREFIX/drive_c/Daten
mkdir -p "$data/Unter"
echo eins >"$data/a.txt"
echo zwei >"$data/b.txt"
echo drei >"$data/Unter/c.txt"
(cd "$data/.." && wine "$installed\\tolvane.exe" 'C:\Daten') 2>"$work/run.log" &
program=$!
id=$(window_named '^Tolvane$' 60) || true
[ -n "$id" ] || fail "the installed tolvane.exe showed no window"
sleep 5  # the four entries come in as one drop, and the boxes show them
# Alt+H reaches the box "H - versteckt"; "Datum und Zeit ändern" and the six
# fields follow it in the keyboard order. Ticking the date puts the boxes
# back as the entries have them, so hidden is ticked last (Alt+H again);
# "Start" is nine steps after it (the date, six fields, the hint switch).
# There is no window manager: the window is given the focus directly.
xdotool windowfocus --sync "$id"
sleep 0.5
# The first key after the focus change can be lost: a lone Shift goes first.
xdotool key shift
sleep 0.3
xdotool key alt+h
sleep 0.3
xdotool key --delay 150 Tab space
xdotool key --delay 150 Tab && xdotool type --delay 80 24
xdotool key --delay 150 Tab && xdotool type --delay 80 12
xdotool key --delay 150 Tab && xdotool type --delay 80 2024
xdotool key --delay 150 Tab && xdotool type --delay 80 10
xdotool key --delay 150 Tab && xdotool type --delay 80 30
xdotool key --delay 150 Tab && xdotool type --delay 80 15
xdotool key --delay 150 alt+h
xdotool key --delay 100 Tab Tab Tab Tab Tab Tab Tab Tab Tab space
# 24.12.2024 10:30:15 in Berlin.
want=$(TZ=Europe/Berlin date -d '2024-12-24 10:30:15' +%s)
# Wine keeps the flags as text ("0x22") at the head of user.DOSATTRIB.
hidden() { { getfattr --only-values -n user.DOSATTRIB "$1" 2>/dev/null || true; } | tr '\0' '\n' | head -n 1; }
for _ in $(seq 300); do
    [ "$(stat -c %Y "$data/Unter/c.txt")" = "$want" ] && break
    sleep 0.1
done
if [ -n "$screenshot" ]; then
    sleep 1
    import -window "$id" "$screenshot"
    echo "Screenshot: $screenshot"
fi
for entry in a.txt b.txt Unter/c.txt; do
    [ "$(stat -c %Y "$data/$entry")" = "$want" ] || fail "$entry has not got the new last-write time"
done
for entry in a.txt b.txt Unter Unter/c.txt; do
    flags=$(hidden "$data/$entry")
    [ -n "$flags" ] && (((flags & 0x2) != 0)) || fail "$entry is not hidden (DOSATTRIB: '$flags')"
done
xdotool windowfocus --sync "$id"
sleep 0.5
xdotool key alt+e
wait_for_end "$program"

echo "== The uninstaller, silently"
wine "$installed\\uninstall.exe" /CurrentUser /S || fail "the uninstaller failed"
# It runs on as a copy of itself in %TEMP%, so that it can remove itself.
for _ in $(seq 300); do
    [ -e "$installed_unix" ] || break
    sleep 0.1
done
[ ! -e "$installed_unix" ] || fail "left behind: $(find "$installed_unix")"
[ ! -e "$start_menu/Tolvane.lnk" ] || fail "the Start menu entry is left"
for key in 'HKCU\Software\Tolvane' 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvane' \
    'HKCU\Software\Classes\*\shell\Tolvane.Attribute' 'HKCU\Software\Classes\Directory\shell\Tolvane.Attribute'; do
    if wine reg query "$key" >/dev/null 2>&1; then
        fail "the registry key $key is left"
    fi
done
echo "The Windows packages pass."

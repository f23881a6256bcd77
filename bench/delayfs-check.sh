#!/usr/bin/env bash
# Checks that delayfs passes through what the program and the benchmarks use,
# against a small source folder made here: listings with types, extended
# attributes, the last-write time alone, chmod, links kept as links, names
# that are not UTF-8, create / mkdir / unlink / rmdir; and that it holds each
# request and lets parallel requests overlap. Prints the times it saw.
#   bench/delayfs-check.sh [DELAYFS]   (default: built in build-bench)
# Skips (exit 0) where /dev/fuse is missing or mounting is not permitted.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/delayfs-mount.sh

if why=$(delayfs_unusable); then
    echo "delayfs-check: skipped: $why"
    exit 0
fi
bin=${1:-}
if [ -z "$bin" ]; then
    scripts/install-deps.sh
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTOLVANE_BUILD_BENCH=ON >/dev/null
    cmake --build build-bench --target delayfs
    bin=$PWD/build-bench/bench/delayfs
fi

work=$(mktemp -d)
trap 'delayfs_unmount_all; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
src=$work/src
mkdir -p "$src/ordner/unter" "$src/leer" "$src/typen"
touch "$src/typen/a" "$src/typen/b" "$src/typen/c"
printf 'hallo\n' >"$src/datei.txt"
setfattr -n user.DOSATTRIB -v '"0x22"' "$src/datei.txt"
setfattr -n user.DOSATTRIB -v 0x000003000300000011000000230000000000 "$src/ordner"
touch -d '2001-02-03 04:05:06' "$src/ordner/alt"
ln -s datei.txt "$src/link"
ln -s ordner "$src/ordnerlink"
ln -s /etc "$src/hinaus"
ln -s fehlt "$src/kaputt"
touch "$src/ordner/"$'zeile\numbruch' "$src/ordner/"$'nicht-utf8-\xff\xfe'

mounted() {
    local status=0
    delayfs_mount "$bin" "$src" "$@" || status=$?
    case $status in
        0) ;;
        3)
            echo "delayfs-check: skipped: mounting is not permitted here: $delayfs_reason"
            exit 0
            ;;
        *) exit 1 ;;
    esac
}
mounted
mnt=$delayfs_mnt

passed=0
failed=0
check() {
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $what" >&2
    fi
}
same() { [ "$1" = "$2" ] || { printf '  wanted: %q\n  got:    %q\n' "$2" "$1" >&2 && false; }; }
# Type, mode, size, last-write time and target of every entry, links not followed.
listing() { (cd "$1" && find . -printf '%y %m %s %T@ %l %p\n' | LC_ALL=C sort); }
attrs() { (cd "$1" && getfattr -d -m - -h -e hex "$2"); }

check "the tree lists alike, with types and odd names" same "$(listing "$mnt")" "$(listing "$src")"
check "ls -l runs" ls -l "$mnt" "$mnt/ordner" >/dev/null
for name in datei.txt ordner link; do
    check "getfattr -d -m - -h $name" same "$(attrs "$mnt" "$name")" "$(attrs "$src" "$name")"
done

setfattr -n user.DOSATTRIB -v '"0x21"' "$mnt/datei.txt"
check "setfattr reaches the source" same "$(getfattr --absolute-names -n user.DOSATTRIB --only-values "$src/datei.txt")" 0x21
setfattr -x user.DOSATTRIB "$mnt/datei.txt"
check "setfattr -x reaches the source" same "$(getfattr --absolute-names -d "$src/datei.txt" 2>&1)" ""
link_xattr_refused() { ! setfattr -h -n user.x -v 1 "$mnt/link" 2>/dev/null; }
check "an xattr on a link is refused as on the source" link_xattr_refused
check "the link's target did not get it" same "$(getfattr --absolute-names -d "$src/datei.txt" 2>&1)" ""

before_atime=$(stat -c %X "$src/ordner/alt")
touch -m -d '2002-05-07 14:05:09' "$mnt/ordner/alt"
check "touch -m sets the last-write time" same "$(stat -c %Y "$src/ordner/alt")" \
    "$(date -d '2002-05-07 14:05:09' +%s)"
check "touch -m leaves the access time" same "$(stat -c %X "$src/ordner/alt")" "$before_atime"
target_mtime=$(stat -c %Y "$src/datei.txt")
touch -h -m -d '1999-12-31 23:59:59' "$mnt/link"
check "touch -h changes the link itself" same "$(stat -c %Y "$src/link")" "$(date -d '1999-12-31 23:59:59' +%s)"
check "touch -h leaves the target" same "$(stat -c %Y "$src/datei.txt")" "$target_mtime"

chmod 0444 "$mnt/datei.txt"
check "chmod reaches the source" same "$(stat -c %a "$src/datei.txt")" 444
chmod 0640 "$mnt/datei.txt"
check "chmod back" same "$(stat -c %a "$src/datei.txt")" 640

check "a link stays a link" same "$(stat -c %F "$mnt/link" "$mnt/ordnerlink" "$mnt/kaputt")" \
    "$(printf 'symbolic link\nsymbolic link\nsymbolic link')"
check "readlink gives the target" same "$(readlink "$mnt/hinaus")" /etc
check "find does not descend into a link" same "$(find "$mnt/" -name passwd)" ""
check "reading through the link gives the target's data" same "$(cat "$mnt/link")" hallo

mkdir "$mnt/neu"
printf 'x' >"$mnt/neu/datei"
ln -s ../datei.txt "$mnt/neu/link"
check "mkdir, create, write and symlink reach the source" same "$(listing "$src/neu" | cut -d' ' -f1,5,6)" \
    "$(printf 'd  .\nf  ./datei\nl ../datei.txt ./link')"
rm "$mnt/neu/datei" "$mnt/neu/link"
rmdir "$mnt/neu"
check "unlink and rmdir reach the source" test ! -e "$src/neu"

delayfs_unmount_all

# Requests per call, from delayfs's own record of them (-d): a listing
# carries the types, so "find -type f" looks up no name in it; and once a
# name is known, a stat is a single request.
mounted --delay-us 0 -d
mnt=$delayfs_mnt
log=${delayfs_logs[-1]}
requests() {
    "$@" >/dev/null 2>&1 &
    local pid=$!
    wait "$pid" || true
    sed -n "s/.*opcode: \([A-Z?]*\) .*pid: $pid\$/\1/p" "$log" | tr '\n' ' '
}
stat "$mnt/typen" "$mnt/typen/a" >/dev/null
check "a listing gives the types (find -type f looks up no name)" \
    same "$(requests find "$mnt/typen" -type f | grep -o LOOKUP | wc -l)" 0
check "a stat of a known name is one request" same "$(requests stat "$mnt/typen/a")" "GETATTR "
delayfs_show_log=0
delayfs_unmount_all
delayfs_show_log=1

# Times: one stat (one request once the name is known) on the mount against
# the source, and eight stats one after another against eight at once.
seconds() { date +%s.%N; }
# Whether the awk condition holds for x and y.
holds() { awk -v x="$2" -v y="$3" "BEGIN { exit !($1) }"; }
slow=100000
mounted --delay-us "$slow"
mnt=$delayfs_mnt
for i in 1 2 3 4 5 6 7 8; do
    touch "$src/p$i"
    stat "$mnt/p$i" >/dev/null
done
start=$(seconds)
for i in 1 2 3 4 5 6 7 8; do stat "$mnt/p$i" >/dev/null; done
one_by_one=$(awk -v a="$start" -v b="$(seconds)" 'BEGIN { print b - a }')
start=$(seconds)
pids=()
for i in 1 2 3 4 5 6 7 8; do
    stat "$mnt/p$i" >/dev/null &
    pids+=($!)
done
wait "${pids[@]}"
at_once=$(awk -v a="$start" -v b="$(seconds)" 'BEGIN { print b - a }')
printf 'delay %d us: 8 stats one by one %.3f s, 8 at once %.3f s\n' "$slow" "$one_by_one" "$at_once"
check "eight stats one by one wait eight times" holds 'x >= 8 * y / 1e6' "$one_by_one" "$slow"
check "eight parallel stats overlap" holds 'x < 4 * y / 1e6' "$at_once" "$slow"
delayfs_unmount_all

echo "$passed passed, $failed failed"
((failed == 0))

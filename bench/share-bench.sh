#!/usr/bin/env bash
# The intake and apply benchmarks on a stand-in for a network share: delayfs
# mirrors a folder and holds every request for a fixed time, as a round trip
# to a Samba or NFS server would. Makes a tree (100 files a folder), mounts
# delayfs over it, runs intake_bench on the mounted tree and apply_bench in a
# folder of the mount, prints their output and unmounts.
#
#   bench/share-bench.sh [--files N] [--rounds R] [--delay-us N]
#
# --files    files in the tree and for the apply run (default 20000: every
#            call waits a round trip, and the sequential baselines over
#            100,000 files would take about 40 minutes here)
# --rounds   rounds of apply_bench (default 1)
# --delay-us the wait per request (default 200)
#
# Skips (exit 0) where /dev/fuse is missing or mounting is not permitted.
# The trees go to ${TOLVANE_BENCH_DIR:-/tmp/tolvane-bench}/share.
set -euo pipefail
cd "$(dirname "$0")/.."

files=20000
rounds=1
delay=200
while (($#)); do
    case "$1" in
        --files | --rounds | --delay-us)
            if (($# < 2)) || ! [[ "$2" =~ ^[0-9]+$ ]]; then
                echo "share-bench: $1 needs a whole number" >&2
                exit 2
            fi
            case "$1" in
                --files) files=$2 ;;
                --rounds) rounds=$2 ;;
                --delay-us) delay=$2 ;;
            esac
            shift 2
            ;;
        *)
            echo "usage: $0 [--files N] [--rounds R] [--delay-us N]" >&2
            exit 2
            ;;
    esac
done
if ((files < 100)); then
    echo "share-bench: --files must be at least 100" >&2
    exit 2
fi

skip() {
    echo "share-bench: skipped: $*"
    exit 0
}
. bench/delayfs-mount.sh
if why=$(delayfs_unusable); then
    skip "$why"
fi

scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTOLVANE_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target tolvane_tree_gen intake_bench apply_bench delayfs
bin=$PWD/build-bench/bench
# Numbers from a mount that does not pass everything through would mean nothing.
bench/delayfs-check.sh "$bin/delayfs"

# The mirrored folder holds the tree (kept for the next run) and the apply
# run's folder (emptied first: a failed run leaves its files behind).
share=${TOLVANE_BENCH_DIR:-/tmp/tolvane-bench}/share
tree=tree-$files
mkdir -p "$share/apply"
find "$share/apply" -mindepth 1 -delete
[ -d "$share/$tree" ] || "$bin/tolvane_tree_gen" "$share/$tree" "$files" $((files / 100))

trap delayfs_unmount_all EXIT
trap 'exit 130' INT TERM
status=0
delayfs_mount "$bin/delayfs" "$share" --delay-us "$delay" || status=$?
case $status in
    0) mnt=$delayfs_mnt ;;
    3) skip "mounting is not permitted here: $delayfs_reason" ;;
    *) exit 1 ;;
esac

echo "== delayfs: $delay us per request; $files files in $((files / 100)) folders"
echo "== intake_bench $mnt/$tree"
QT_QPA_PLATFORM=offscreen "$bin/intake_bench" "$mnt/$tree"
echo "== apply_bench --files $files --rounds $rounds --dir $mnt/apply"
"$bin/apply_bench" --files "$files" --rounds "$rounds" --dir "$mnt/apply"

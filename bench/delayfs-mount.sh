# shellcheck shell=bash disable=SC2034  # the delayfs_* results are read by the scripts that source this
# Mounting and unmounting delayfs for the scripts beside this file; sourced,
# not run. Every mount is made on a new temporary folder, with delayfs in
# the foreground so that what it says is kept, and is undone by
# delayfs_unmount_all (the callers run it on exit).

delayfs_mounts=()
delayfs_pids=()
delayfs_logs=()
delayfs_mnt=
delayfs_reason=
delayfs_show_log=1  # 0: keep what delayfs said to yourself (a -d record)

# Prints why FUSE cannot be used here and returns 0, or returns 1 when it can.
delayfs_unusable() {
    if [ ! -c /dev/fuse ]; then
        echo "/dev/fuse is missing (no FUSE in this kernel or container)"
    elif [ ! -r /dev/fuse ] || [ ! -w /dev/fuse ]; then
        echo "/dev/fuse cannot be opened by $(id -un)"
    elif ! command -v fusermount3 >/dev/null; then
        echo "fusermount3 is missing (Debian package fuse3)"
    else
        return 1
    fi
}

# delayfs_mount DELAYFS SOURCE [DELAYFS OPTIONS...]
# Mounts SOURCE and sets delayfs_mnt. Returns 0 once mounted; 3 when this
# system does not permit the mount (why in delayfs_reason); 1 on any other
# failure, said on stderr.
delayfs_mount() {
    local bin=$1 source=$2
    shift 2
    local mnt log pid
    mnt=$(mktemp -d "${TMPDIR:-/tmp}/delayfs.XXXXXX")
    log=$(mktemp)
    "$bin" "$@" "$source" "$mnt" -f 2>"$log" &
    pid=$!
    delayfs_mounts+=("$mnt")
    delayfs_pids+=("$pid")
    delayfs_logs+=("$log")
    local _
    for _ in $(seq 100); do
        if mountpoint -q "$mnt"; then
            delayfs_mnt=$mnt
            return 0
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            local status=0
            wait "$pid" || status=$?
            delayfs_pids[-1]=
            delayfs_reason=$(tr '\n' ' ' <"$log")
            : >"$log"
            if grep -qiE 'not permitted|permission denied' <<<"$delayfs_reason"; then
                return 3
            fi
            echo "delayfs could not mount $source (status $status): $delayfs_reason" >&2
            return 1
        fi
        sleep 0.1
    done
    echo "delayfs did not mount $source within 10 seconds" >&2
    return 1
}

# Unmounts every mount made here, waits for its delayfs and shows what it said.
delayfs_unmount_all() {
    local i
    for i in "${!delayfs_mounts[@]}"; do
        local mnt=${delayfs_mounts[$i]} pid=${delayfs_pids[$i]} log=${delayfs_logs[$i]}
        if mountpoint -q "$mnt"; then
            fusermount3 -u "$mnt" || umount -l "$mnt" || echo "cannot unmount $mnt" >&2
        fi
        if [ -n "$pid" ]; then
            wait "$pid" || echo "delayfs on $mnt ended with status $?" >&2
        fi
        rmdir "$mnt" 2>/dev/null || echo "left behind: $mnt" >&2
        if [ "$delayfs_show_log" = 1 ] && [ -s "$log" ]; then
            echo "delayfs on $mnt said:" >&2
            cat "$log" >&2
        fi
        rm -f "$log"
    done
    delayfs_mounts=()
    delayfs_pids=()
    delayfs_logs=()
}

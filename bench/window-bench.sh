#!/usr/bin/env bash
# The real main window taking in a dropped tree, where a person meets it:
# on the xcb platform under Xvfb with the accessibility bridge off and on
# (a session D-Bus with the AT-SPI bus running), and offscreen. Prints the
# time from the drop to the statistics, the longest stretch the window
# answered nothing and the peak memory of each, and what the bridge adds.
#   bench/window-bench.sh [TREE]   (default: the 1,000,000-file tree of bench-intake.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTOLVANE_BUILD_BENCH=ON >/dev/null
cmake --build build-bench --target tolvane_tree_gen window_bench

dir=${TOLVANE_BENCH_DIR:-/tmp/tolvane-bench}
tree=${1:-$dir/t1m}
if [ ! -d "$tree" ]; then
    mkdir -p "$dir"
    build-bench/bench/tolvane_tree_gen "$tree" 1000000 10000
fi
bench=$PWD/build-bench/bench/window_bench
out=$(mktemp -d)
trap 'rm -rf "$out"; [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true' EXIT

# An X server of our own on a free display.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
read -r display <&3
xvfb=$(pgrep -n -f "Xvfb -displayfd")
export DISPLAY=":$display"

QT_QPA_PLATFORM=offscreen "$bench" "$tree" | tee "$out/offscreen"
# One drop on this machine varies by a third from run to run: three rounds,
# the bridge off and on in turn, and the best of each compared.
for round in 1 2 3; do
    echo "== round $round"
    QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=0 "$bench" "$tree" | tee "$out/off$round"
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 dbus-run-session -- bash -c \
        '/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 & sleep 1; "$@"' bash \
        "$bench" "$tree" 2>/dev/null | tee "$out/on$round"
done

best() { sed -n "s/^$2 *\([0-9.]*\).*/\1/p" "$out/$1"[123] | sort -g | head -n 1; }
longest() { sed -n 's/.*longest unanswered stretch *\([0-9.]*\).*/\1/p' "$out"/* | sort -g | tail -n 1; }
awk -v t0="$(best off 'drop to statistics')" -v t1="$(best on 'drop to statistics')" \
    -v m0="$(best off 'peak RSS')" -v m1="$(best on 'peak RSS')" -v gap="$(longest)" 'BEGIN {
        printf "best of 3, bridge off: %.3f s, %d MB; on: %.3f s, %d MB\n", t0, m0, t1, m1
        printf "accessibility bridge adds: time %+.1f %%, peak memory %+.1f %%   (target <= 15 %% each)\n",
               100 * (t1 / t0 - 1), 100 * (m1 / m0 - 1)
        printf "longest unanswered stretch of any run and step: %.3f s   (target <= 0.1)\n", gap }'

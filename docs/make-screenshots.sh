#!/usr/bin/env bash
# Remakes docs/main-window.png (the window with a few sample entries, drawn by
# screenshot_main_window on the offscreen platform) and docs/about-dialog.png
# (from the built program on a virtual screen). Needs Xvfb, xdotool and ImageMagick.
# Usage: docs/make-screenshots.sh [build folder, default: build]
set -euo pipefail

cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -DTOLVANE_BUILD_DOCS=ON >/dev/null
cmake --build "$build" --target tolvane screenshot_main_window
QT_QPA_PLATFORM=offscreen LANG=de_DE.UTF-8 LC_TIME=de_DE.UTF-8 "$build/docs/screenshot_main_window" docs/main-window.png
display=:99

Xvfb "$display" -screen 0 1024x768x24 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 2

DISPLAY=$display LANG=de_DE.UTF-8 "$build/tolvane" &
program=$!
trap 'kill "$program" "$xvfb" 2>/dev/null || true' EXIT
DISPLAY=$display xdotool search --sync --name '^Tolvane$' >/dev/null
sleep 1

# No window manager: the main window sits at the top-left corner, without a frame.
# "&Info" by a click (its access key is shared with "H&ilfe"): the button's
# middle lies at 8857 x 5077 of the window's 9375 x 6105 twips.
main=$(DISPLAY=$display xdotool search --onlyvisible --name '^Tolvane$' | head -n 1)
eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$main")"
DISPLAY=$display xdotool mousemove --window "$main" $((WIDTH * 8857 / 9375)) $((HEIGHT * 5077 / 6105)) click 1
about=$(DISPLAY=$display xdotool search --sync --onlyvisible --name '^Tolvane - Info$' | head -n 1)
# Keep the pointer off both windows.
DISPLAY=$display xdotool mousemove 1020 764
sleep 1
eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$about")"
DISPLAY=$display import -window root /tmp/tolvane-root.png
convert /tmp/tolvane-root.png -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage docs/about-dialog.png
echo "docs/main-window.png and docs/about-dialog.png written"

#!/bin/sh
# Screenshots of AutoRun's windows (the Insert Test window in each state, the covered main window) and
# both pages of the options dialog into a folder. Uses the build in build/ unless BUILD_DIR names another;
# the window tests draw the pictures offscreen, without an X server.
set -eu
out=${1:?usage: tools/screenshots_autorun.sh OUTPUT_FOLDER}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
case $build in /*) ;; *) build=$root/$build ;; esac
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Each test program's output shows only when it fails.
for window in socket_watcher hardware_option; do
    if ! log=$(QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 TOLVAREN_SCREENSHOT_DIR="$out" \
        "$build/tests/ui/ui_${window}_test" --gtest_also_run_disabled_tests \
        --gtest_filter='*DISABLED_Screenshot*' 2>&1); then
        printf '%s\n' "$log" >&2
        echo "screenshots: ui_${window}_test failed" >&2
        exit 1
    fi
done
ls "$out"

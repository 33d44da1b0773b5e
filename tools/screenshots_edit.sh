#!/bin/sh
# Screenshots of the Edit page (the dump editor's 8-bit and 16-bit views and its buffer information) into a
# folder. Uses the build in build/ unless BUILD_DIR names another one; the window test draws the pictures.
set -eu
out=${1:?usage: tools/screenshots_edit.sh OUTPUT_FOLDER}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
case $build in /*) ;; *) build=$root/$build ;; esac
mkdir -p "$out"
out=$(cd "$out" && pwd)
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 TOLVAREN_SCREENSHOT_DIR="$out" \
    "$build/tests/ui/ui_dump_editor_test" --gtest_also_run_disabled_tests \
    --gtest_filter='*DISABLED_Screenshot*' >/dev/null
ls "$out"

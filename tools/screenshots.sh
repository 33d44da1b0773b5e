#!/usr/bin/env bash
# Saves PNG screenshots of the program's windows into the folder given as the argument: the main window,
# the chip selection dialog and the splash under Xvfb alone; the same windows and the load dialog, the
# file browser, the Scan Device window and the exit question under Xvfb with a window manager (wm_*.png,
# the whole screen); every window drawn offscreen by the window tests (offscreen_*.png, the Copy page's
# windows, the developer panel and the about box); the tests that run on an X server of their own add
# theirs (wm_*.png). Runs the staged program (from build/, or $BUILD_DIR) on a copy of its folder with the
# simulated programmer. Nothing it writes is meant to be committed.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: tools/screenshots.sh <output folder>}
build=${BUILD_DIR:-build}
[ -x "$build/app/tolvaren" ] || { echo "no program in $build/app; build first" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
display=":$(( 90 + RANDOM % 100 ))"
xvfb_pid=""
app_pid=""
wm_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

readonly screen_w=1024 screen_h=768
Xvfb "$display" -screen 0 ${screen_w}x${screen_h}x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display QT_QPA_PLATFORM=xcb TOLVAREN_PROGRAMMER=sim ASAN_OPTIONS=detect_leaks=0
sleep 1

# A fresh copy of the program folder for each run, with the splash setting wanted.
start() {
    rm -rf "$work/app"
    cp -r "$build/app" "$work/app"
    rm -f "$work/app/History_1.ini"
    printf '[System]\r\nType=%s\r\nShort=0\r\n' "$1" > "$work/app/History_1.ini"
    (cd "$work/app" && exec ./tolvaren) >/dev/null 2>&1 &
    app_pid=$!
    sleep 4
}
stop() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}
# Grabs a centred window of the given size.
grab_centred() {
    local w=$1 h=$2 file=$3
    import -window root -crop "${w}x${h}+$(( (screen_w - w) / 2 ))+$(( (screen_h - h) / 2 ))" +repage "$out/$file"
}
# A left click at a screen point, through the X test extension.
click() {
    python3 - "$1" "$2" <<'PY'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6"); xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x11.XOpenDisplay(None))
xtst.XTestFakeMotionEvent(d, 0, int(sys.argv[1]), int(sys.argv[2]), 0); x11.XFlush(d); time.sleep(0.3)
xtst.XTestFakeButtonEvent(d, 1, 1, 0); x11.XFlush(d); time.sleep(0.1)
xtst.XTestFakeButtonEvent(d, 1, 0, 0); x11.XFlush(d)
x11.XCloseDisplay(d)
PY
}

# Presses one key (an X key name such as Escape or Tab) in the window that has the keyboard.
key() {
    python3 - "$1" <<'PY'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6"); xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x11.XOpenDisplay(None))
code = x11.XKeysymToKeycode(d, x11.XStringToKeysym(sys.argv[1].encode()))
xtst.XTestFakeKeyEvent(d, code, 1, 0); xtst.XTestFakeKeyEvent(d, code, 0, 0); x11.XFlush(d); time.sleep(0.2)
x11.XCloseDisplay(d)
PY
}
# The screen position of a window's client area, by its title: "X Y".
window_at() {
    xwininfo -name "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}

# Types text into the window that has the keyboard, through the X test extension.
type_text() {
    python3 - "$1" <<'PY'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6"); xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x11.XOpenDisplay(None))
shift = x11.XKeysymToKeycode(d, x11.XStringToKeysym(b"Shift_L"))
for ch in sys.argv[1]:
    code = x11.XKeysymToKeycode(d, x11.XStringToKeysym(ch.encode()))
    if ch.isupper(): xtst.XTestFakeKeyEvent(d, shift, 1, 0)
    xtst.XTestFakeKeyEvent(d, code, 1, 0); xtst.XTestFakeKeyEvent(d, code, 0, 0)
    if ch.isupper(): xtst.XTestFakeKeyEvent(d, shift, 0, 0)
    x11.XFlush(d); time.sleep(0.2)
x11.XCloseDisplay(d)
PY
}

# Main window, 643 x 442, centred.
start 0
grab_centred 643 442 main_window.png
# The Type step opens the selection dialog over the Copy page (window + (8, 52)).
main_x=$(( (screen_w - 643) / 2 )) main_y=$(( (screen_h - 442) / 2 ))
click $(( main_x + 8 + 10 + 37 )) $(( main_y + 52 + 9 + 26 ))
sleep 2
# The maker search: a few letters pick the maker, its first type and the information panel.
click $(( main_x + 8 + 90 )) $(( main_y + 52 + 40 ))
type_text SA
sleep 1
import -window root -crop "536x368+$(( main_x + 8 ))+$(( main_y + 52 ))" +repage "$out/select_dialog.png"
stop

# Splash, 447 x 319, centred over the main window.
start 1
grab_centred 447 319 splash.png
stop

# The same program under a window manager: the windows as an operator's desktop frames and places them.
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1
grab_screen() { import -window root "$out/wm_$1.png"; }
start 0
grab_screen main_window
main_x=$(( (screen_w - 643) / 2 )) main_y=$(( (screen_h - 442) / 2 ))
step() { click $(( main_x + 8 + $1 + 37 )) $(( main_y + 52 + $2 + 26 )); sleep 2; }
step 10 9                 # Type
grab_screen select_dialog
key Escape; sleep 1
step 90 9                 # Load
grab_screen load_dialog
read -r load_x load_y < <(window_at "Load File")
click $(( load_x + 376 )) $(( load_y + 24 ))   # Browse
sleep 2
grab_screen file_browser
key Escape; sleep 1
key Escape; sleep 1
step 96 78                # Check
grab_screen scan_device
key Escape; sleep 1
click $(( main_x + 601 )) $(( main_y + 41 ))    # the Exit caption
sleep 2
grab_screen message_box
key Escape; sleep 1
stop
kill "$wm_pid" 2>/dev/null || true
wait "$wm_pid" 2>/dev/null || true
wm_pid=""

# Every window drawn offscreen with the program's look, the Copy page after a passed Program, the Edit page
# and the Copy page's own windows, by the window tests (they need the test programs of the build).
BUILD_DIR=$build tools/screenshots_copy.sh "$out" >/dev/null
for test in end_to_end window_legibility dump_editor chip_selection; do
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 TOLVAREN_SCREENSHOT_DIR="$out" "$build/tests/ui/ui_${test}_test" \
        --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_Screenshot*' >/dev/null
done

# The tests that bring their own X server and window manager: the boxes on top, and the main window worked
# with the X server's pointer (History box, long names, large chips, hover looks, Save after a box, the
# chip named in Big5 with its note).
for test in box_on_top desktop_mouse; do
    ASAN_OPTIONS=detect_leaks=0 TOLVAREN_SCREENSHOT_DIR="$out" "$build/tests/ui/ui_${test}_test" \
        --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_Screenshot*' >/dev/null
done

echo "screenshots in $out:"
ls "$out"

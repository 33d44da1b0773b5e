#!/usr/bin/env bash
# Saves PNG screenshots of the program's windows into the folder given as the argument: the main window,
# the chip selection dialog and the splash under Xvfb alone; the same windows and the load dialog, the
# file browser, the Scan Device window and the exit question under Xvfb with a window manager (wm_*.png,
# the whole screen); every window drawn offscreen by the window tests (offscreen_*.png, the Copy page's
# windows, the developer panel and the about box); the tests that run on an X server of their own add
# theirs (wm_*.png). Runs the staged program (from build/, or $BUILD_DIR) on a copy of its folder with the
# simulated programmer, on an X server of its own on a display the server finds free. Each step waits for
# what it needs (a window shown and drawn, the keyboard in the window that is to get the keys), at most
# $SCREENSHOT_PATIENCE seconds (30). Nothing it writes is meant to be committed.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: tools/screenshots.sh <output folder>}
build=${BUILD_DIR:-build}
patience=${SCREENSHOT_PATIENCE:-30}
[ -x "$build/app/tolvaren" ] || { echo "no program in $build/app; build first" >&2; exit 1; }
for tool in Xvfb openbox xdotool xwininfo xprop import convert; do
    command -v "$tool" >/dev/null || { echo "no $tool: tools/deps.sh installs it" >&2; exit 1; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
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
# Without a desktop session's runtime folder Qt would make one in the system's temp folder and leave it.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR=$work/runtime
fi
# The file browser's history, the sound library's cookie and the window manager's cache are the
# screenshots' own, not the home folder's.
mkdir "$work/config" "$work/cache"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache

fail() {
    echo "screenshots: $*" >&2
    exit 1
}
# Runs the command until it succeeds, for at most $patience seconds; `what` names what it waits for.
# What the command says while it is not there yet (a file not yet written, a window gone meanwhile) is
# no news: a wait prints only its end, and that only when it runs out.
wait_for() {
    local what=$1
    shift
    local tries=$((patience * 10))
    until "$@" 2>/dev/null; do
        ((--tries > 0)) || fail "$what never came"
        sleep 0.1
    done
}

# The X server picks a free display itself and writes its number once it takes clients.
readonly screen_w=1024 screen_h=768
Xvfb -displayfd 3 -screen 0 ${screen_w}x${screen_h}x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
display_written() { grep -q '^[0-9][0-9]*$' "$work/display"; }
wait_for "the X server" display_written
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb TOLVAREN_PROGRAMMER=sim ASAN_OPTIONS=detect_leaks=0

# The shown window whose title is exactly `title`, if there is one.
# (Finding none is no failure: the callers ask again or say which window never came.)
window_id() { { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; } | head -n 1; }
shown() { [ -n "$(window_id "$1")" ]; }
gone() { [ -z "$(window_id "$1")" ]; }
# "X Y WIDTH HEIGHT" of a window on the screen.
geometry_of() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
# Whether the window manager has taken the window in hand.
managed() { xprop -id "$(window_id "$1")" WM_STATE 2>/dev/null | grep -q Normal; }
# Whether the window has the keyboard (the X focus is on it).
has_keyboard() {
    local id
    id=$(window_id "$1")
    [ -n "$id" ] && [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$id" ]
}
# The screen's pixels, raw.
look() { import -window root -depth 8 "rgb:$1"; }
# Whether the screen is drawn and still: the window `title` shows more than one colour, and the screen
# is the same as at the previous look.
still_and_drawn() {
    local id x y w h colours
    id=$(window_id "$1")
    [ -n "$id" ] || return 1
    read -r x y w h < <(geometry_of "$id")
    look "$work/now.rgb"
    colours=$(convert -size ${screen_w}x${screen_h} -depth 8 "rgb:$work/now.rgb" -crop "${w}x${h}+${x}+${y}" \
        -format %k info:)
    if [ "$colours" -gt 1 ] && cmp -s "$work/now.rgb" "$work/before.rgb"; then return 0; fi
    mv "$work/now.rgb" "$work/before.rgb"
    sleep 0.2
    return 1
}
# Waits until the window `title` is shown, drawn and the screen still.
wait_drawn() {
    rm -f "$work/before.rgb"
    wait_for "the $1 window" shown "$1"
    wait_for "the $1 window drawn" still_and_drawn "$1"
}
# Whether the screen differs from the look saved in `file`.
changed_from() {
    look "$work/now.rgb"
    ! cmp -s "$work/now.rgb" "$1"
}

# A left click at a point of the window `title` (relative to its top left corner).
click_in() {
    local id
    wait_for "the $1 window" shown "$1"
    id=$(window_id "$1")
    [ -n "$id" ] || fail "no $1 window to click in"
    xdotool mousemove --window "$id" "$2" "$3" click 1
}
# Presses one key (an X key name such as Escape) once the window `title` has the keyboard.
key_in() {
    wait_for "the keyboard in the $1 window" has_keyboard "$1"
    xdotool key "$2"
}
# Presses Escape in the window `title` and waits for the window to go.
escape_from() {
    key_in "$1" Escape
    wait_for "the $1 window to go" gone "$1"
}

# A fresh copy of the program folder for each run, with the splash setting wanted; the main window shown
# and drawn.
start() {
    rm -rf "$work/app"
    cp -r "$build/app" "$work/app"
    rm -f "$work/app/History_1.ini"
    printf '[System]\r\nType=%s\r\nShort=0\r\n' "$1" > "$work/app/History_1.ini"
    (cd "$work/app" && exec ./tolvaren) >/dev/null 2>&1 &
    app_pid=$!
    wait_for "the main window" shown Tolvaren
}
stop() {
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    wait_for "the main window to go" gone Tolvaren
}
# Saves the window `title` as the screen shows it.
grab_window() {
    local x y w h
    read -r x y w h < <(geometry_of "$(window_id "$1")")
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$2"
}

# Main window, 643 x 442, centred.
start 0
wait_drawn Tolvaren
grab_window Tolvaren main_window.png
# The Type step opens the selection dialog over the Copy page.
click_in Tolvaren $((8 + 10 + 37)) $((52 + 9 + 26))
wait_drawn "Select Device"
# The maker search: a few letters typed over the maker's name pick the maker, its first type and the
# information panel.
click_in "Select Device" 90 40
wait_for "the keyboard in the Select Device window" has_keyboard "Select Device"
look "$work/typed_before.rgb"
xdotool key ctrl+a type --delay 100 SA
wait_for "the typed maker on the screen" changed_from "$work/typed_before.rgb"
wait_drawn "Select Device"
grab_window "Select Device" select_dialog.png
stop

# Splash, 447 x 319, centred over the main window.
start 1
wait_drawn LogoForm
grab_window LogoForm splash.png
stop

# The same program under a window manager: the windows as an operator's desktop frames and places them.
openbox --startup "touch $work/wm_ready" >/dev/null 2>&1 &
wm_pid=$!
wm_ready() { [ -e "$work/wm_ready" ]; }
wait_for "the window manager" wm_ready
grab_screen() { import -window root "$out/wm_$1.png"; }
# Waits until the window manager frames the window `title` and the screen shows it drawn.
wait_framed() {
    wait_for "the $1 window" shown "$1"
    wait_for "the $1 window managed" managed "$1"
    wait_drawn "$1"
}
start 0
wait_framed Tolvaren
grab_screen main_window
# A step's button on the Copy page (window + (8, 52)), by its place on the page.
step() { click_in Tolvaren $((8 + $1 + 37)) $((52 + $2 + 26)); }
step 10 9                 # Type
wait_framed "Select Device"
grab_screen select_dialog
escape_from "Select Device"
step 90 9                 # Load
wait_framed "Load File"
grab_screen load_dialog
click_in "Load File" 376 24   # Browse
wait_framed Open
grab_screen file_browser
escape_from Open
escape_from "Load File"
step 96 78                # Check
wait_framed "Scan Device"
grab_screen scan_device
escape_from "Scan Device"
click_in Tolvaren 601 41  # the Exit caption
wait_framed "Exit:"
grab_screen message_box
escape_from "Exit:"
stop
kill "$wm_pid" 2>/dev/null || true
wait "$wm_pid" 2>/dev/null || true
wm_pid=""

# A test program's screenshots; its output only when it fails.
run_screenshot_test() {
    local log
    if ! log=$("$@" --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_Screenshot*' 2>&1); then
        printf '%s\n' "$log" >&2
        fail "$(basename "$1") failed"
    fi
}

# Every window drawn offscreen with the program's look, the Copy page after a passed Program, the Edit page
# and the Copy page's own windows, by the window tests (they need the test programs of the build).
BUILD_DIR=$build tools/screenshots_copy.sh "$out" >/dev/null
for test in end_to_end window_legibility dump_editor chip_selection; do
    QT_QPA_PLATFORM=offscreen TOLVAREN_SCREENSHOT_DIR="$out" run_screenshot_test "$build/tests/ui/ui_${test}_test"
done

# The tests that bring their own X server and window manager: the boxes on top, and the main window worked
# with the X server's pointer (History box, long names, large chips, hover looks, Save after a box, the
# chip named in Big5 with its note).
for test in box_on_top desktop_mouse; do
    TOLVAREN_SCREENSHOT_DIR="$out" run_screenshot_test "$build/tests/ui/ui_${test}_test"
done

echo "screenshots in $out:"
ls "$out"

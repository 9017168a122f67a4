#!/usr/bin/env bash
# The program's window and its ways out, as a user meets them, on a private X server:
#  - started from an empty working directory, it opens a 640 x 480 window titled "QEV" at the
#    screen's top-left, with its icon, and writes the display trace;
#  - Escape ends it with status 1 and "quit exception catched";
#  - it can be resized, and keys other than Escape leave it running;
#  - a close request (what the close box sends) ends it the same way, and so does its window
#    destroyed by another client;
#  - with no display at all it fails with status 1 through the error path, never a crash.
# Usage: display.sh <qev> <qev-send-close>
set -u
qev=$(realpath "$1")
sendclose=$(realpath "$2")

. "$(dirname "$0")/privatex.sh"

start_x
mkdir -p "$work/run"

# Starts qev in the empty working directory; sets pid and wid (its visible window).
start() {
    (cd "$work/run" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$qev") \
        2>"$work/$1.err" &
    pid=$!
    wait_window '^QEV$'
}

# The trace lines of start-up, in order (other lines may come between them).
expect_trace() {
    local err=$1
    python3 - "$err" <<'EOF' || fail "$2: display trace out of order or missing"
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
expected = ["entering main", "Backbuffer format:", "D3DFMT_X8R8G8B8",
            "Usable depthstencilformat:", "D3DFMT_D24S8",
            "Format som används", "D3DFMT_G16R16", "target 1 har xres = 1024 och yres = 1024!", "",
            "Format som används", "D3DFMT_A8R8G8B8", "target 2 har xres = 640 och yres = 480!", "",
            "target 3 har xres = 640 och yres = 480!", "",
            "target 4 har xres = 640 och yres = 480!", ""]
at = 0
for line in lines:
    if at < len(expected) and line == expected[at]:
        at += 1
if at != len(expected):
    print("missing from the trace:", repr(expected[at]))
    sys.exit(1)
EOF
}

check_quit() {
    local name=$1
    [ "$status" -eq 1 ] || fail "$name: exit status $status, expected 1"
    grep -qx "quit exception catched" "$work/$name.err" || fail "$name: no 'quit exception catched'"
    grep -qE "^(d3d|unknown) exception catched$" "$work/$name.err" && fail "$name: an error was reported"
}

# [1] Escape.
start escape
if [ -z "$wid" ]; then
    fail "escape: no visible window titled QEV"; cat "$work/escape.err"
else
    geometry=$(xwininfo -id "$wid")
    echo "$geometry" | grep -q "Width: 640" || fail "window width: $geometry"
    echo "$geometry" | grep -q "Height: 480" || fail "window height: $geometry"
    echo "$geometry" | grep -q "Absolute upper-left X:  0" || fail "window x: $geometry"
    echo "$geometry" | grep -q "Absolute upper-left Y:  0" || fail "window y: $geometry"
    xprop -id "$wid" _NET_WM_ICON | grep -qE "32 x 32|^[^=]*= 32, 32" || fail "the window shows no 32 x 32 icon"
    sleep 1 # a few frames
    kill -0 "$pid" 2>/dev/null || fail "escape: ended before the key was pressed"
    xdotool windowfocus --sync "$wid"
    xdotool key Escape
fi
finish
check_quit escape
expect_trace "$work/escape.err" escape

# [2] The close request.
start close
if [ -z "$wid" ]; then
    fail "close: no visible window titled QEV"; cat "$work/close.err"
else
    sleep 1
    "$sendclose" "$wid" || fail "close: could not send the close request"
fi
finish
check_quit close

# [2b] The window destroyed by another client (as xdotool windowclose does): the same quit path,
# not Xlib's error handler ("X Error of failed request: BadDrawable") and no crash in the GL
# driver's drawing into the vanished window. Early (while start-up content is still being made)
# and once frames come.
for delay in 0.3 1; do
    start "destroyed-$delay"
    if [ -z "$wid" ]; then
        fail "destroyed after $delay s: no visible window titled QEV"; cat "$work/destroyed-$delay.err"
    else
        sleep "$delay"
        xdotool windowclose "$wid" || fail "destroyed after $delay s: could not destroy the window"
    fi
    finish
    check_quit "destroyed-$delay"
    grep -q "X Error" "$work/destroyed-$delay.err" &&
        fail "destroyed after $delay s: Xlib's error handler ended it"
done

# [3] The window takes another size, other keys do nothing: the program is still running after
# them, and Escape still ends it.
start keys
if [ -n "$wid" ]; then
    xdotool windowsize --sync "$wid" 1000 700
    xwininfo -id "$wid" | grep -q "Width: 1000" || fail "keys: the window did not take a new size"
    xdotool windowfocus --sync "$wid"
    xdotool key a space Return
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "keys: another key ended the program"
    xdotool key Escape
else
    fail "keys: no window"
fi
finish
check_quit keys

# [4] No display at all: device creation fails, the error path runs, status 1, no crash. (With a
# display the error dialog would wait for the viewer.)
(cd "$work/run" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    "$qev") 2>"$work/nodisplay.err" &
pid=$!
finish
[ "$status" -eq 1 ] || fail "no display: exit status $status, expected 1"
grep -qx "d3d exception catched" "$work/nodisplay.err" || fail "no display: no 'd3d exception catched'"
grep -qx "From showDialog" "$work/nodisplay.err" || fail "no display: no 'From showDialog'"

verdict "all display cases passed"

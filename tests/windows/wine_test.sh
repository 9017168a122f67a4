#!/bin/bash
# The Windows build under Wine, on a private X server: the program's window, its trace through the
# debugger channel and Escape; the error dialog of a failing start-up; the capture tool's frame.
# Usage: wine_test.sh DIR   (DIR holds qev.exe and qev-capture.exe; QEV_WINE_KEEP=DIR keeps the
# screenshots and traces there)
set -u
bin=$(cd "$1" && pwd)
# Debian's wine64 keeps its loader and server there.
export PATH=/usr/lib/wine:$PATH
wine=wine64
work=$(mktemp -d /tmp/qev-wine.XXXXXX)
xvfb_pid=
program_pid=
passed=0
failed=0
cleanup() {
    [ -n "${QEV_WINE_KEEP:-}" ] && mkdir -p "$QEV_WINE_KEEP" && cp "$work"/*.png "$work"/*.txt "$QEV_WINE_KEEP" 2>/dev/null
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
note() { echo "$*"; }
. "$(dirname "$0")/../support/demodata.sh"

# The program's debugger output from Wine's debug channel: each OutputDebugStringA text, unquoted,
# joined as the program wrote them.
traceOf() { # WINE_LOG
    sed -n 's/^[0-9a-f]*:warn:debugstr:OutputDebugStringA "\(.*\)"$/\1/p' "$1" |
        tr -d '\n' | sed 's/\\n/\n/g'
}

# Starts a program under Wine in a folder with the debugger channel on; its log is LOG.
start() { # DIR LOG [ENV=VALUE ...] PROGRAM
    local dir=$1 log=$2
    shift 2
    (cd "$dir" && exec env WINEDEBUG=-all,+debugstr "$@") > /dev/null 2> "$log" &
    program_pid=$!
}

# Waits for a window with the name; prints its id.
windowNamed() { # REGEX SECONDS
    local window
    for _ in $(seq $(($2 * 10))); do
        window=$(xdotool search --name "$1" 2>/dev/null | head -1)
        [ -n "$window" ] && { echo "$window"; return 0; }
        kill -0 "$program_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Sends a key to the window and waits for the program to end; leaves its exit status in `status`
# ("none" when it did not end).
keyAndWait() { # WINDOW KEY
    xdotool windowfocus --sync "$1" key "$2" 2>/dev/null || xdotool key --window "$1" "$2"
    status=none
    for _ in $(seq 200); do
        if ! kill -0 "$program_pid" 2>/dev/null; then
            wait "$program_pid"
            status=$?
            program_pid=
            return 0
        fi
        sleep 0.1
    done
}

# Waits until the screen shows more than black, and colour: the images are saturated and the demo
# clears to grey, so a frame that is only cleared does not count. The screenshot is FILE.
pictureOnScreen() { # FILE SECONDS
    for _ in $(seq "$2"); do
        import -window root "$1"
        read -r maximum mean < <(convert "$1" -format '%[fx:maxima] %[fx:mean]\n' info:)
        saturation=$(convert "$1" -colorspace HSL -channel G -separate -format '%[fx:maxima]' info:)
        awk -v m="$maximum" -v a="$mean" -v s="$saturation" 'BEGIN { exit !(m > 0.2 && a > 0.02 && s > 0.3) }' &&
            return 0
        sleep 1
    done
    return 1
}

check() { # NAME FAILURE-TEXT-OR-EMPTY
    if [ -z "$2" ]; then
        echo "PASS: $1"
        passed=$((passed + 1))
    else
        echo "FAIL: $1: $2"
        failed=$((failed + 1))
    fi
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    program_pid=
    WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null
}

# [SECTION] set-up: a private display and a fresh Wine prefix
. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb 1024x768 "$work/xvfb.log" || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export WINEPREFIX="$work/prefix" WINEDLLOVERRIDES="mscoree,mshtml="
WINEDEBUG=-all "$wine" wineboot -i > "$work/wineboot.txt" 2>&1
WINEDEBUG=-all wineserver -w

# [SECTION] the program: window, trace, Escape
problem=
makeData "$work/play" || problem="cannot write the images"
start "$work/play" "$work/play-wine.txt" "$wine" "$bin/qev.exe"
window=$(windowNamed '^QEV$' 120) || problem=${problem:-"no window titled QEV"}
if [ -z "$problem" ]; then
    # Start-up goes on behind the window; the frames follow it.
    pictureOnScreen "$work/play.png" 120 || problem="black screenshot"
    note "screenshot maximum $maximum mean $mean saturation $saturation"
    keyAndWait "$window" Escape
    [ -z "$problem" ] && [ "$status" != 1 ] && problem="exit status $status after Escape, expected 1"
fi
traceOf "$work/play-wine.txt" > "$work/play-trace.txt"
if [ -z "$problem" ]; then
    expected=$'entering ~texture..\nleaving ~texture..\nentering ~texture..\nleaving ~texture..\nquit exception catched'
    actual=$(grep -E '^(entering ~texture\.\.|leaving ~texture\.\.|quit exception catched)$' "$work/play-trace.txt")
    [ "$(head -1 "$work/play-trace.txt")" = "entering main" ] || problem="the trace does not start with entering main"
    [ "$actual" = "$expected" ] || problem="trace ending: $actual"
    grep -q '^Backbuffer format:$' "$work/play-trace.txt" || problem="no display set-up in the trace"
    # The program's text is in the platform's code page: one byte for the a with diaeresis,
    # which Wine's channel writes as an escape.
    grep -qF 'Format som anv\xe4nds' "$work/play-trace.txt" ||
        problem="the target format's label is not in the code page"
fi
check "qev.exe opens its window, traces to the debugger and ends with 1 on Escape" "$problem"

# [SECTION] a failing start-up shows the error dialog
# Without the media library's filter graph, the music player's start-up fails.
problem=
start "$work/play" "$work/dialog-wine.txt" WINEDLLOVERRIDES="mscoree,mshtml=;quartz=d" "$wine" "$bin/qev.exe"
dialog=$(windowNamed '^delete \[\]your->hardware;$' 120) || problem="no error dialog"
if [ -z "$problem" ]; then
    sleep 1
    import -window "$dialog" "$work/dialog.png"
    read -r width height < <(identify -format '%w %h\n' "$work/dialog.png")
    note "dialog $width x $height"
    # 327 x 149 dialog units of a 10-point face: wider than tall, larger than a message box.
    [ "$width" -gt 400 ] && [ "$height" -gt 200 ] && [ "$width" -gt "$height" ] ||
        problem="dialog of $width x $height pixels"
    keyAndWait "$dialog" Return
    [ -z "$problem" ] && [ "$status" != 1 ] && problem="exit status $status after Enter, expected 1"
fi
traceOf "$work/dialog-wine.txt" > "$work/dialog-trace.txt"
[ -z "$problem" ] && ! grep -q '^d3d exception catched$' "$work/dialog-trace.txt" &&
    problem="no failure in the trace"
check "a failing start-up shows the error dialog, and Enter ends the program with 1" "$problem"

# [SECTION] the capture tool
problem=
makeData "$work/black" black && convert -size 64x64 xc:white "$work/black/star.jpg" ||
    problem="cannot write the images"
(cd "$work/black" && WINEDEBUG=-all "$wine" "$bin/qev-capture.exe" --time 5 --out frame.png) \
    > "$work/capture.txt" 2>&1 || problem="qev-capture.exe failed: $(tail -3 "$work/capture.txt")"
if [ -z "$problem" ]; then
    cp "$work/black/frame.png" "$work/capture.png"
    size=$(identify -format '%wx%h' "$work/capture.png")
    colours=$(convert "$work/capture.png" -unique-colors -depth 8 txt:- | sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p' | sort -u | tr '\n' ' ')
    note "capture $size, colours $colours"
    [ "$size" = 640x480 ] || problem="frame of $size"
    # Black sprites glow black; the white star layer covers the screen at alpha 127 over the
    # tunnel's grey 85, so a frame that was only cleared fails.
    [ "$colours" = "D4D4D4 " ] || problem="colours $colours, expected grey 212 only"
fi
check "qev-capture.exe renders t = 5 with black images and white stars as uniform grey 212" "$problem"

echo "wine: $passed passed, $failed failed"
[ "$failed" = 0 ]

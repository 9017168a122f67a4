#!/bin/bash
# The Windows build under Wine, on a private X server: the DLLs the programs import; the program's
# window, its trace through the debugger channel and Escape; the player's keys (pause, seek, full
# screen between black bars); the error dialog of a failing start-up; the capture tool's frame, and
# its frames with our image loader against those with the D3DX runtime's.
# Usage: wine_test.sh DIR [RUNTIME_LOADER_CAPTURE]   (DIR holds qev.exe, qev-capture.exe and the
# demo's data; the second program is the capture tool built over the runtime's loader;
# QEV_WINE_KEEP=DIR keeps the screenshots and traces there)
set -u
bin=$(cd "$1" && pwd)
runtime_capture=${2:-}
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

# [SECTION] imports: only DLLs that every Windows 10 and 11 has
problem=
allowed=' advapi32.dll comctl32.dll comdlg32.dll d3d9.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll psapi.dll shell32.dll user32.dll winmm.dll '
for program in qev.exe qev-capture.exe; do
    imports=$(x86_64-w64-mingw32-objdump -p "$bin/$program" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | tr -d '\r')
    [ -n "$imports" ] || problem="no imports read from $program"
    note "$program imports $(echo $imports)"
    for dll in $imports; do
        [[ $allowed == *" $dll "* ]] || problem="$program imports $dll, which Windows does not ship"
    done
done
check "qev.exe and qev-capture.exe import only DLLs that Windows ships" "$problem"

# [SECTION] set-up: a private display (wider than 4:3, for the bars of full screen) and a fresh
# Wine prefix
. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb 1920x1080 "$work/xvfb.log" || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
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

# [SECTION] the player: pause, seek, full screen
title() { xdotool getwindowname "$window" 2>/dev/null; }
press() { xdotool key --window "$window" "$@"; }
waitTitle() { # REGEX
    for _ in $(seq 100); do
        [[ $(title) =~ $1 ]] && return 0
        sleep 0.1
    done
    return 1
}
problem=
start "$work/play" "$work/player-wine.txt" "$wine" "$bin/qev.exe" --start 30 --scale 2
window=$(windowNamed '^QEV$' 120) || problem="no window titled QEV"
if [ -z "$problem" ]; then
    pictureOnScreen "$work/player.png" 120 || problem="black screenshot"
    # The real device renders at 1: --scale sizes the window, and the picture is stretched.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    note "--scale 2: window $WIDTH x $HEIGHT"
    [ "$WIDTH x $HEIGHT" = "1280 x 960" ] || problem="--scale 2 gave a window of $WIDTH x $HEIGHT"
    xdotool windowfocus --sync "$window" 2>/dev/null
    press space
    waitTitle '^QEV - paused at [0-9]+\.[0-9][0-9] s$' || problem="paused, the title is '$(title)'"
    paused=$(title | sed -E 's/.* at ([0-9.]+) s$/\1/')
    note "paused: $(title)"
    sleep 0.5
    import -window root "$work/paused1.png"
    sleep 1
    import -window root "$work/paused2.png"
    [ -z "$problem" ] && ! cmp -s "$work/paused1.png" "$work/paused2.png" && problem="the paused picture moved"
    press Right
    later=$(awk -v t="$paused" 'BEGIN { printf "%.2f", t + 5 }')
    [ -z "$problem" ] && ! waitTitle "^QEV - paused at ${later//./\\.} s\$" &&
        problem="Right from $paused s: the title is '$(title)'"
    note "Right: $(title)"
    press F11
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$window")"
    note "F11: window $WIDTH x $HEIGHT at $X,$Y"
    [ -z "$problem" ] && [ "$WIDTH x $HEIGHT at $X,$Y" != "1920 x 1080 at 0,0" ] &&
        problem="full screen window of $WIDTH x $HEIGHT at $X,$Y"
    import -window root "$work/fullscreen.png"
    # 1080 high at 4:3 is 1440 wide: 240 black columns each side, the picture between them.
    for bar in 240x1080+0+0 240x1080+1680+0; do
        [ "$(convert "$work/fullscreen.png" -crop $bar +repage -format '%[fx:maxima]' info:)" = 0 ] ||
            problem=${problem:-"the bar $bar is not black"}
    done
    [ "$(convert "$work/fullscreen.png" -crop 1440x1080+240+0 +repage -format '%[fx:mean > 0.05]' info:)" = 1 ] ||
        problem=${problem:-"no picture between the bars"}
    keyAndWait "$window" Escape
    [ -z "$problem" ] && [ "$status" != 1 ] && problem="exit status $status after Escape, expected 1"
fi
check "qev.exe is the player: --scale 2 sizes the window, Space pauses (title and picture), Right seeks 5 s, F11 fills the screen between black bars" "$problem"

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

# [SECTION] our image loader against the D3DX runtime's
# Wine's D3DX makes every mip level by point sampling where the runtime's box filter averages (its
# "Unhandled filter 0x5"), so the tunnel's minified sprites and stars differ most; the decoders
# differ by at most a level or two (JPEG). A mean of a level at most, at times of both scenes.
if [ -n "$runtime_capture" ]; then
    problem=
    cp -r "$bin" "$work/loaders" && cp "$runtime_capture" "$work/loaders/" || problem="cannot copy the programs"
    for t in 13.4 37 76 108; do
        [ -n "$problem" ] && break
        for side in qev-capture qev-capture-runtime-loader; do
            (cd "$work/loaders" && WINEDEBUG=-all "$wine" "./$side.exe" --time $t --out "$side-$t.png") \
                > "$work/loaders-$side.txt" 2>&1 || problem="$side.exe failed at $t s"
        done
        [ -n "$problem" ] && break
        read -r mean maximum < <(convert "$work/loaders/qev-capture-$t.png" \
            "$work/loaders/qev-capture-runtime-loader-$t.png" -compose difference -composite \
            -format '%[fx:mean * 255] %[fx:maxima * 255]\n' info:)
        note "t = $t: our loader against the runtime's, mean difference $mean levels, largest $maximum"
        awk -v m="$mean" 'BEGIN { exit !(m <= 1.0) }' || problem="t = $t: mean difference $mean levels"
        # Pictures, not two black frames that would agree.
        [ "$(convert "$work/loaders/qev-capture-$t.png" -format '%[fx:mean > 0.05]' info:)" = 1 ] ||
            problem="t = $t: our loader's frame is dark"
    done
    check "qev-capture.exe's frames with our image loader are those with the D3DX runtime's (mean within a level)" "$problem"
fi

echo "wine: $passed passed, $failed failed"
[ "$failed" = 0 ]

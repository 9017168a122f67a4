#!/bin/bash
# The whole demo as a viewer meets it: started under a real X server from a working directory
# holding its images, left to play for a few seconds, photographed, ended with Escape.
# Usage: demo_under_x.sh QEV_BINARY   (QEV_E2E_KEEP=DIR keeps the screenshot and the trace there)
set -u
qev=$1

. "$(dirname "$0")/privatex.sh"
pid=
keep_and_clean() {
    [ -n "${QEV_E2E_KEEP:-}" ] && mkdir -p "$QEV_E2E_KEEP" && cp "$work"/shot.png "$work"/trace.txt "$QEV_E2E_KEEP" 2>/dev/null
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    cleanup
}
trap keep_and_clean EXIT
fail() { echo "FAIL: $*"; [ -f "$work/trace.txt" ] && tail -20 "$work/trace.txt"; exit 1; }

# The data folder: solid colours, so that every layer shows.
. "$(dirname "$0")/../support/demodata.sh"
makeData "$work" || fail "cannot write the images"

# On 800 x 600 the window covers most of the screen.
start_x 800x600

# The demo must meet the X server, whatever driver the calling environment names.
(cd "$work" && unset SDL_VIDEODRIVER && SDL_AUDIODRIVER=dummy exec "$qev") 2> "$work/trace.txt" &
pid=$!

# Start-up builds every texture and mesh first; on a loaded machine that takes a while.
wait_window '^QEV$' || fail "no window titled QEV"
echo "window $wid up"

# The window comes up before the content is built, so the screen stays black until the first
# frame: photograph it every second until it is lit, for as long as a loaded machine may need.
lit=
for _ in $(seq 90); do
    sleep 1
    kill -0 "$pid" 2>/dev/null || fail "the demo ended on its own"
    import -window root "$work/shot.png" || fail "no screenshot"
    # Non-black (the brightest channel value and the mean over the whole screen) and coloured:
    # the images are saturated and the demo clears to grey, so a frame that is only cleared fails.
    read -r maximum mean < <(convert "$work/shot.png" -format '%[fx:maxima] %[fx:mean]\n' info:)
    saturation=$(convert "$work/shot.png" -colorspace HSL -channel G -separate -format '%[fx:maxima]' info:)
    awk -v m="$maximum" -v a="$mean" -v s="$saturation" 'BEGIN { exit !(m > 0.2 && a > 0.02 && s > 0.3) }' &&
        { lit=1; break; }
done
echo "screenshot maximum $maximum mean $mean saturation $saturation"
[ -n "$lit" ] || fail "no coloured picture on the screen"

xdotool windowfocus --sync "$wid" key Escape 2>/dev/null || xdotool key --window "$wid" Escape
finish 10
pid=
[ "$status" = 124 ] && fail "Escape did not end the demo"
[ "$status" = 1 ] || fail "exit status $status, expected 1"

# The ending in the trace: both generated textures destroyed, then the quit caught.
expected=$'entering ~texture..\nleaving ~texture..\nentering ~texture..\nleaving ~texture..\nquit exception catched'
actual=$(grep -E '^(entering ~texture\.\.|leaving ~texture\.\.|quit exception catched)$' "$work/trace.txt")
[ "$actual" = "$expected" ] || fail "trace ending: $actual"
grep -q '^entering main$' "$work/trace.txt" || fail "no start in the trace"
grep -q 'exception catched' <(grep -v '^quit exception catched$' "$work/trace.txt") &&
    fail "an unexpected failure in the trace"
echo "PASS"

#!/bin/bash
# The whole demo as a viewer meets it: started under a real X server from a working directory
# holding its images, left to play for a few seconds, photographed, ended with Escape.
# Usage: demo_under_x.sh QEV_BINARY   (QEV_E2E_KEEP=DIR keeps the screenshot and the trace there)
set -u
qev=$1
work=$(mktemp -d /tmp/qev-e2e.XXXXXX)
xvfb_pid=
demo_pid=
cleanup() {
    [ -n "${QEV_E2E_KEEP:-}" ] && mkdir -p "$QEV_E2E_KEEP" && cp "$work"/shot.png "$work"/trace.txt "$QEV_E2E_KEEP" 2>/dev/null
    [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/trace.txt" ] && tail -20 "$work/trace.txt"; exit 1; }

# The data folder: solid colours, so that every layer shows.
mkdir -p "$work/data"
n=0
for name in intehakkors.png intehakkors2.png intehakkors3.png intehakkors4.png intehakkors5.png \
            greets.png qev.png bush.png bush2.png cloud.jpg star.jpg paskkruka.jpg \
            data/im1.png data/im2.png data/im3.png data/im4.png data/endimage.png \
            data/zefhead.png data/zefkuk.png; do
    colours=(orange white '#3060ff' '#20c040' '#ff3080' yellow)
    convert -size 64x64 "xc:${colours[n % 6]}" "$work/$name" || fail "cannot write $name"
    n=$((n + 1))
done

. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb 800x600 "$work/xvfb.log" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# The demo must meet the X server, whatever driver the calling environment names.
(cd "$work" && unset SDL_VIDEODRIVER && SDL_AUDIODRIVER=dummy exec "$qev") 2> "$work/trace.txt" &
demo_pid=$!

# Start-up builds every texture and mesh first; on a loaded machine that takes a while.
window=
for _ in $(seq 600); do
    window=$(xdotool search --name '^QEV$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before its window came up"
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled QEV"
echo "window $window up"

# The window comes up before the content is built, so the screen stays black until the first
# frame: photograph it every second until it is lit, for as long as a loaded machine may need.
lit=
for _ in $(seq 90); do
    sleep 1
    kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended on its own"
    import -window root "$work/shot.png" || fail "no screenshot"
    # Non-black: the brightest channel value and the mean over the whole screen.
    read -r maximum mean < <(convert "$work/shot.png" -format '%[fx:maxima] %[fx:mean]\n' info:)
    awk -v m="$maximum" -v a="$mean" 'BEGIN { exit !(m > 0.2 && a > 0.02) }' && { lit=1; break; }
done
echo "screenshot maximum $maximum mean $mean"
[ -n "$lit" ] || fail "black screenshot"

xdotool windowfocus --sync "$window" key Escape 2>/dev/null || xdotool key --window "$window" Escape
status=
for _ in $(seq 100); do
    if ! kill -0 "$demo_pid" 2>/dev/null; then wait "$demo_pid"; status=$?; break; fi
    sleep 0.1
done
demo_pid_done=$demo_pid
demo_pid=
[ -n "$status" ] || { kill "$demo_pid_done"; fail "Escape did not end the demo"; }
[ "$status" = 1 ] || fail "exit status $status, expected 1"

# The ending in the trace: both generated textures destroyed, then the quit caught.
expected=$'entering ~texture..\nleaving ~texture..\nentering ~texture..\nleaving ~texture..\nquit exception catched'
actual=$(grep -E '^(entering ~texture\.\.|leaving ~texture\.\.|quit exception catched)$' "$work/trace.txt")
[ "$actual" = "$expected" ] || fail "trace ending: $actual"
grep -q '^entering main$' "$work/trace.txt" || fail "no start in the trace"
grep -q 'exception catched' <(grep -v '^quit exception catched$' "$work/trace.txt") &&
    fail "an unexpected failure in the trace"
echo "PASS"

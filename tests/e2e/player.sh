#!/bin/bash
# The player as a viewer meets it, on a 1920 x 1080 screen: full screen with the picture between
# black bars, pause and resume (picture and music), seeking to a time and pausing there (the
# capture tool's frame), back to a window that keeps 4:3 when resized, the music silent past its
# end, Escape; then the command line's help and a refused option.
# Usage: player.sh QEV QEV_CAPTURE SOUNDTRACK.mp3
set -u
qev=$1 capture=$2 soundtrack=$3

. "$(dirname "$0")/privatex.sh"
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; cleanup' EXIT

. "$(dirname "$0")/../support/demodata.sh"
makeData "$work" || { echo "FAIL: cannot write the images"; exit 1; }
cp "$soundtrack" "$work/brumvalp.mp3" || { echo "FAIL: no soundtrack at $soundtrack"; exit 1; }
start_x 1920x1080

. "$(dirname "$0")/viewing.sh"

# [SECTION] full screen, pause and resume
(cd "$work" && unset SDL_VIDEODRIVER && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" \
    exec "$qev" --fullscreen --start 30 --no-osd) 2> "$work/fullscreen.err" &
pid=$!
wait_window '^QEV$' || { fail "no window titled QEV"; verdict; }
lit=
for _ in $(seq 90); do
    sleep 1
    shot full
    [ "$(measure full 1440x1080+240+0 'mean > 0.05')" = 1 ] && { lit=1; break; }
done
[ -n "$lit" ] || fail "no picture in the middle of the screen"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH x $HEIGHT at $X,$Y" = "1920 x 1080 at 0,0" ] || fail "full screen window is $WIDTH x $HEIGHT at $X,$Y"
# 1080 high at 4:3 is 1440 wide: 240 black columns each side, the picture touching them.
for bar in 240x1080+0+0 240x1080+1680+0; do
    [ "$(measure full $bar maxima)" = 0 ] || fail "the bar $bar is not black"
done
for edge in 4x1080+240+0 4x1080+1676+0; do
    [ "$(measure full $edge 'mean > 0.02')" = 1 ] || fail "the picture does not reach $edge"
done
grep -q '^D3DFMT_X8R8G8B8$' "$work/fullscreen.err" || fail "no start-up trace"

sleep 1
playing=$(audio_size)
press space
wait_title '^QEV - paused at [0-9]+\.[0-9][0-9] s$' || fail "paused, the title is '$(title)'"
echo "paused: $(title)"
sleep 0.5
held=$(audio_size)
shot paused1
sleep 1
shot paused2
cmp -s "$work/paused1.png" "$work/paused2.png" || fail "the paused picture moved"
held_end=$(audio_size)
before=$(loudness $((playing - 88200)) "$playing")
during=$(loudness "$held" "$held_end")
echo "music before the pause $before, during it $during ($(( (held_end - held) / 176 )) ms written)"
audible "$before" || fail "no music before the pause"
quiet "$during" || fail "music during the pause"
[ $((held_end - held)) -gt 88200 ] || fail "the audio device stopped while paused"

press space
wait_title '^QEV$' || fail "playing again, the title is '$(title)'"
resumed=$(audio_size)
sleep 1
shot playing1
sleep 0.5
shot playing2
cmp -s "$work/playing1.png" "$work/playing2.png" && fail "the picture stands still after resuming"
after=$(loudness "$resumed" "$(audio_size)")
echo "music after resuming $after"
audible "$after" || fail "no music after resuming"

# [SECTION] seek, then the frame of that time
press space
wait_title 'paused' || fail "no pause before seeking"
press Home
wait_title '^QEV - paused at 0\.00 s$' || fail "Home: title '$(title)'"
for _ in 1 2 3 4 5 6 7 8; do press Right; done
wait_title '^QEV - paused at 40\.00 s$' || fail "eight seeks of 5 s: title '$(title)'"
sleep 0.5
shot seek40
(cd "$work" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$capture" --time 40 --scale 2 \
    --out "$work/capture40.png" > "$work/capture.log" 2>&1) || fail "the capture tool failed"
convert "$work/seek40.png" -crop 1440x1080+240+0 +repage -resize 640x480! "$work/seek40-small.png"
convert "$work/capture40.png" -resize 640x480! "$work/capture40-small.png"
difference=$(compare -metric MAE "$work/seek40-small.png" "$work/capture40-small.png" null: 2>&1 |
             sed -E 's/.*\((.*)\)/\1/')
echo "paused at 40 s against the capture tool at 40 s, both at 640 x 480: mean difference $(awk -v d="$difference" 'BEGIN { printf "%.3f", d * 255 }') levels"
awk -v d="$difference" 'BEGIN { exit !(d * 255 <= 1.0) }' || fail "the paused frame is not the capture tool's"
# The capture is not a black picture that a black screen would match.
[ "$(convert "$work/capture40-small.png" -format '%[fx:mean > 0.05]' info:)" = 1 ] || fail "the capture is dark"

press period
wait_title '^QEV - paused at 40\.02 s$' || fail "a frame step: title '$(title)'"

# [SECTION] a window again, resized
press F11
wait_size "640 x 480" || fail "F11 left the window $WIDTH x $HEIGHT"
xdotool windowsize "$wid" 1000 500
sleep 1.5
import -window "$wid" "$work/wide.png"
# 500 high at 4:3 is 667 wide: 166 or 167 black columns each side.
for bar in 166x500+0+0 166x500+834+0; do
    [ "$(measure wide $bar maxima)" = 0 ] || fail "the resized window's bar $bar is not black"
done
[ "$(measure wide 4x500+167+0 'mean > 0.02')" = 1 ] || fail "the picture does not reach its left edge"
[ "$(measure wide 4x500+829+0 'mean > 0.02')" = 1 ] || fail "the picture does not reach its right edge"
press alt+Return
wait_size "1920 x 1080" || fail "Alt+Enter left the window $WIDTH x $HEIGHT"

# [SECTION] past the music's end
for _ in $(seq 50); do press Right; done # 250 s on: the soundtrack is shorter
wait_title '^QEV - paused at 290\.02 s$' 60 || fail "fifty seeks: title '$(title)'"
press space
wait_title '^QEV$' || fail "not playing past the end"
sleep 0.5
past=$(audio_size)
sleep 1
beyond=$(loudness "$past" "$(audio_size)")
echo "music past its end $beyond"
quiet "$beyond" || fail "music past the soundtrack's end"

press Escape
finish 20
pid=
[ "$status" = 1 ] || fail "Escape: exit status $status, expected 1"
tail -n1 "$work/fullscreen.err" | grep -qx 'quit exception catched' || fail "the trace does not end on the quit"

# [SECTION] the command line
"$qev" --help > "$work/help.txt" 2> "$work/help.err"
[ $? = 0 ] || fail "--help: exit status not 0"
for word in --fullscreen '--scale K' '--start T' Space Left Right Home F11 Alt+Enter Escape; do
    grep -qF -- "$word" "$work/help.txt" || fail "--help does not name $word"
done
[ -s "$work/help.err" ] && fail "--help wrote to standard error"
(cd "$work" && unset SDL_VIDEODRIVER && "$qev" --scale 9 > "$work/bad.out" 2> "$work/bad.err")
status=$?
[ "$status" = 2 ] || fail "--scale 9: exit status $status, expected 2"
[ "$(wc -l < "$work/bad.err")" = 1 ] || fail "--scale 9 did not give one line: $(cat "$work/bad.err")"
grep -q 'entering main' "$work/bad.err" && fail "--scale 9 started the demo"
xdotool search --name '^QEV' >/dev/null 2>&1 && fail "a refused command line opened a window"

verdict "PASS"

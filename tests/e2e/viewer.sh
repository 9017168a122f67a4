#!/bin/bash
# The viewer's player, on pictures made to show what is drawn over them: with black images and a
# white star field the tunnel is one grey from edge to edge, so anything else in the window
# is the on-screen display. A key shows the display and it is gone 2 s later; none before; paused
# it stays; a click pauses and plays; a click on the bar seeks where the bar says; PgDn goes to the
# next chapter; m silences the music and 9 three times brings it to 70 %; s saves the frame without
# the display, as the capture tool draws it; --loop starts again from 0, the music with it.
# Usage: viewer.sh QEV QEV_CAPTURE SOUNDTRACK.mp3
set -u
qev=$1 capture=$2 soundtrack=$3

. "$(dirname "$0")/privatex.sh"
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; cleanup' EXIT

. "$(dirname "$0")/../support/demodata.sh"
makeData "$work" black && convert -size 64x64 xc:white "$work/star.jpg" ||
    { echo "FAIL: cannot write the images"; exit 1; }
cp "$soundtrack" "$work/brumvalp.mp3" || { echo "FAIL: no soundtrack at $soundtrack"; exit 1; }
# The pictures folder of a home without a desktop's settings is the home itself.
mkdir -p "$work/home"
start_x 1024x768

. "$(dirname "$0")/viewing.sh"

# The window alone, 640 x 480.
snap() { import -window "$wid" "$work/$1.png"; }
# Whether the display's band at the picture's foot shows anything but the tunnel's one grey.
displayShown() { [ "$(measure "$1" 640x56+0+424 'maxima - minima > 0.1')" = 1 ]; }
pictureUniform() { [ "$(measure "$1" 640x390+0+0 'maxima - minima < 0.02')" = 1 ]; }
paused_at() { title | sed -nE 's/^QEV - paused at ([0-9.]+) s$/\1/p'; }
click() { # X Y, in the window
    xdotool mousemove --window "$wid" "$1" "$2" click 1
}
start() { # OPTIONS...
    (cd "$work" && unset SDL_VIDEODRIVER && HOME="$work/home" SDL_AUDIODRIVER=disk \
        SDL_DISKAUDIOFILE="$work/audio.raw" exec "$qev" "$@") 2> "$work/viewer.err" &
    pid=$!
    wait_window '^QEV$' || { fail "no window titled QEV"; verdict; }
}
tunnel() { # waits for the tunnel in one grey from edge to edge
    for _ in $(seq 900); do
        sleep 0.1
        snap start
        [ "$(measure start 640x480+0+0 'maxima - minima < 0.02 && mean > 0.2')" = 1 ] && return 0
    done
    fail "no one-grey tunnel in the window"
}

# [SECTION] the display: none at first, after a key, gone 2 s later, kept while paused
start --start 2
tunnel
displayShown start && fail "a display before any key"
press Right
shown=
for _ in $(seq 10); do # the next frame has it, however slowly frames come
    sleep 0.1
    snap key
    displayShown key && { shown=1; break; }
done
[ -n "$shown" ] || fail "no display after a key"
pictureUniform key || fail "the display reaches above the picture's foot"
sleep 2
gone=
for _ in $(seq 20); do
    snap later
    displayShown later || { gone=1; break; }
    sleep 0.1
done
[ -n "$gone" ] || fail "the display is still there 4 s after the key"
press space
wait_title 'paused' || fail "Space did not pause: title '$(title)'"
sleep 2.2
snap held1
displayShown held1 || fail "no display while paused"
sleep 1
snap held2
[ "$(compare -metric AE "$work/held1.png" "$work/held2.png" null: 2>&1)" = 0 ] ||
    fail "the paused picture or its display moved"

# [SECTION] the mouse: a click at 3/4 of the bar seeks there; a click plays and pauses
# The bar runs from x 16 to 624 over 0 to 110 s: 3/4 of it is 82.50 s, in the cloud.
click 472 465
wait_title '^QEV - paused at 82\.50 s$' || fail "a click at 3/4 of the bar: title '$(title)'"
echo "a click at 3/4 of the bar: $(title)"
same() { # NAME NAME: the pictures above the display's band, the number of pixels that differ
    compare -metric AE "$work/$1.png[640x390+0+0]" "$work/$2.png[640x390+0+0]" null: 2>&1
}
click 320 200
wait_title '^QEV$' || fail "a click did not play: title '$(title)'"
snap playing1
sleep 1
snap playing2
[ "$(same playing1 playing2)" = 0 ] && fail "the picture stands still while playing"
sleep 0.2 # long past a double-click
click 320 200
wait_title 'paused' || fail "a second click did not pause: title '$(title)'"
sleep 0.5
snap clicked1
sleep 1
snap clicked2
moved=$(same clicked1 clicked2)
[ "$moved" = 0 ] || fail "the picture moved after a click paused it ($moved pixels)"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH x $HEIGHT" = "640 x 480" ] || fail "two clicks a second apart changed the window to $WIDTH x $HEIGHT"
# A double-click: full screen and back (its two clicks play and pause again); the wheel: 5 s.
xdotool mousemove --window "$wid" 320 200 click --repeat 2 --delay 120 1
wait_size "1024 x 768" || fail "a double-click left the window $WIDTH x $HEIGHT"
xdotool mousemove --window "$wid" 320 200 click --repeat 2 --delay 120 1
wait_size "640 x 480" || fail "a second double-click left the window $WIDTH x $HEIGHT"
wait_title 'paused' || fail "a double-click did not leave it paused: title '$(title)'"
before=$(paused_at)
xdotool mousemove --window "$wid" 320 200 click 4
wheeled=$(awk -v t="$before" 'BEGIN { printf "%.2f", t + 5 }')
wait_title "^QEV - paused at ${wheeled//./\\.} s\$" || fail "the wheel from $before s: title '$(title)'"

# [SECTION] chapters: PgDn from 10 s is the cloud at 20 s
press Home
wait_title '^QEV - paused at 0\.00 s$' || fail "Home: title '$(title)'"
press Right Right
wait_title '^QEV - paused at 10\.00 s$' || fail "two seeks: title '$(title)'"
press Next
wait_title '^QEV - paused at 20\.00 s$' || fail "PgDn from 10 s: title '$(title)'"
press Prior
wait_title '^QEV - paused at 0\.00 s$' || fail "PgUp from 20 s: title '$(title)'"

# [SECTION] volume: the same two seconds of music at full volume, then at 70 %
hear() { # the loudness of 2 s played from 30 s
    press Home Right Right Right Right Right Right
    wait_title '^QEV - paused at 30\.00 s$' || fail "six seeks: title '$(title)'"
    press space
    wait_title '^QEV$' || fail "not playing"
    sleep 0.3
    local from
    from=$(audio_size)
    sleep 2
    loudness "$from" "$(audio_size)"
    press space
    wait_title 'paused' || fail "not paused"
}
full=$(hear)
press 9 9 9
lowered=$(hear)
press m
quiet_now=$(hear)
press m
echo "music from 30 s: $full at full volume, $lowered after 9 three times, $quiet_now muted"
audible "$full" || fail "no music at full volume"
awk -v a="$full" -v b="$lowered" 'BEGIN { r = b / a; exit !(r > 0.62 && r < 0.78) }' ||
    fail "9 three times: loudness $lowered against $full, expected 70 %"
quiet "$quiet_now" || fail "muted, the music is still heard ($quiet_now)"

# [SECTION] a screenshot: the frame without the display, as the capture tool draws it
press Home Right
wait_title '^QEV - paused at 5\.00 s$' || fail "a seek to 5 s: title '$(title)'"
press s
for _ in $(seq 50); do
    [ -f "$work/home/qev-5.00s.png" ] && break
    sleep 0.1
done
[ -f "$work/home/qev-5.00s.png" ] || fail "s wrote no qev-5.00s.png into the pictures folder"
ls "$work/home" | grep -q writing && fail "a partial file is left in the pictures folder"
(cd "$work" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$capture" --time 5 \
    --out "$work/capture5.png" > "$work/capture.log" 2>&1) || fail "the capture tool failed"
difference=$(compare -metric AE "$work/home/qev-5.00s.png" "$work/capture5.png" null: 2>&1)
echo "the screenshot against the capture tool's frame at 5 s: $difference pixels differ"
[ "$difference" = 0 ] || fail "the screenshot is not the capture tool's frame ($difference pixels differ)"
# The tunnel's grey at 5 s, not a black picture that a black screenshot would match.
[ "$(convert "$work/capture5.png" -format '%[fx:mean > 0.5]' info:)" = 1 ] ||
    fail "the capture tool's frame at 5 s is dark"

press Escape
finish 20
pid=
[ "$status" = 1 ] || fail "Escape: exit status $status, expected 1"

# [SECTION] --loop: 10 s after the end picture has come in (110 s), 0 again, and its music
rm -f "$work/audio.raw"
start --start 104 --loop --no-osd
sleep 3
from=$(audio_size)
sleep 1.5
before=$(loudness "$from" "$(audio_size)")
tunnel # the cloud until 110 s, then the grey tunnel of 0 s again
from=$(audio_size)
sleep 1.5
after=$(loudness "$from" "$(audio_size)")
press space
wait_title 'paused' || fail "no pause after the loop"
echo "looped: $(title); music before the loop $before, after it $after"
awk -v t="$(paused_at)" 'BEGIN { exit !(t != "" && t < 6) }' || fail "after the loop the title says '$(title)'"
# The soundtrack's first seconds are less than half as loud as its 105th.
audible "$after" || fail "no music after the loop"
awk -v a="$before" -v b="$after" 'BEGIN { exit !(b < 0.6 * a) }' ||
    fail "the music did not start again: $after after the loop, $before before"
press Escape
finish 20
pid=

verdict "PASS"

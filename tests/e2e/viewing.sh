# Sourced by the tests that watch and hear the player: screenshots and their regions, the window's
# title and size, keys, and the music that SDL's disk driver writes to $work/audio.raw. Needs $work
# (privatex.sh) and sets nothing until called; the window is $wid.
shot() { import -window root "$work/$1.png"; }
# fx over a region of a screenshot: crop NAME GEOMETRY EXPRESSION
measure() { convert "$work/$1.png" -crop "$2" +repage -format "%[fx:$3]" info:; }
title() { xdotool getwindowname "$wid" 2>/dev/null; }
press() { xdotool key --window "$wid" "$@"; }
# Waits for the window's title to match the pattern.
wait_title() { # PATTERN [SECONDS, 20 unless given]
    for _ in $(seq $((${2:-20} * 10))); do
        [[ $(title) =~ $1 ]] && return 0
        sleep 0.1
    done
    return 1
}
# Waits up to 5 s for the window's size ("W x H"); WIDTH and HEIGHT are what it was last.
wait_size() {
    for _ in $(seq 50); do
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        [ "$WIDTH x $HEIGHT" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
# The music written by SDL's disk driver: its size now, and the loudness (RMS, full scale 1) of
# the 16-bit stereo samples between two sizes.
audio_size() { stat -c %s "$work/audio.raw"; }
loudness() {
    python3 - "$work/audio.raw" "$1" "$2" <<'PY'
import array, math, sys
with open(sys.argv[1], 'rb') as f:
    f.seek(int(sys.argv[2]) // 4 * 4)
    samples = array.array('h', f.read(int(sys.argv[3]) // 4 * 4 - int(sys.argv[2]) // 4 * 4))
print(f"{math.sqrt(sum(s * s for s in samples) / max(len(samples), 1)) / 32768:.4f}")
PY
}
quiet() { awk -v v="$1" 'BEGIN { exit !(v < 0.001) }'; }
audible() { awk -v v="$1" 'BEGIN { exit !(v > 0.01) }'; }

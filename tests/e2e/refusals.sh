#!/bin/bash
# What the system refuses, said in one line on standard error besides the dialog: no OpenGL 3.3
# context, no window, no audio device. Needs no X server: the offscreen driver, or none at all.
# Usage: refusals.sh QEV_BINARY MUSIC.mp3 (the audio device is opened only for music to play)
set -u
qev=$(realpath "$1")
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/demodata.sh"
makeData "$work" && cp "$2" "$work/brumvalp.mp3" || { echo "FAIL: cannot write the data"; exit 1; }
failed=0

# Environment | the line | the status (or "plays": the demo goes on without sound).
rows=(
    "MESA_GL_VERSION_OVERRIDE=2.1|^no OpenGL 3.3 core context: .+|1"
    "SDL_VIDEODRIVER=bogus|^no window: bogus not available$|1"
    "SDL_VIDEODRIVER= DISPLAY= WAYLAND_DISPLAY=|^no window: no display|1"
    "SDL_AUDIODRIVER=bogus|^no audio device: .*bogus.*|plays"
)
for row in "${rows[@]}"; do
    IFS='|' read -r environment line status <<< "$row"
    (cd "$work" && exec env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy $environment "$qev") \
        2> "$work/trace.txt" &
    pid=$!
    ended=
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || { ended=1; break; }
        [ "$status" = plays ] && grep -Eq "$line" "$work/trace.txt" && break
        sleep 0.1
    done
    if [ -n "$ended" ]; then
        wait "$pid"; got=$?
    else
        kill "$pid"; wait "$pid" 2>/dev/null; got=plays
    fi
    pid=
    if [ "$got" != "$status" ] || [ "$(grep -Ec "$line" "$work/trace.txt")" != 1 ]; then
        echo "FAIL: $environment: status $got (wanted $status), trace:"; tail -5 "$work/trace.txt"
        failed=1
    else
        echo "ok: $environment: $(grep -E "$line" "$work/trace.txt")"
    fi
done
exit $failed

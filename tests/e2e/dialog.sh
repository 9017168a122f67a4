#!/usr/bin/env bash
# The error dialog as a user meets it, on a private 1024 x 768 X server:
#  - the demo started where OpenGL 3.3 is not available fails at device creation and shows the
#    dialog: its screenshot is read against the template (qev-dialog-check);
#  - the OK button, Enter, Escape and a window manager's close request each close it, and the
#    program ends with status 1 and the failure's trace;
#  - a 2000-character message shows its first 1023 characters, the last of them reached with
#    the arrow keys.
# Usage: dialog.sh <qev> <qev-entry-probe> <qev-dialog-check> <qev-send-close> <source folder>
#        (QEV_E2E_KEEP=DIR keeps the screenshots there)
set -u
qev=$(realpath "$1")
probe=$(realpath "$2")
checker=$(realpath "$3")
sendclose=$(realpath "$4")
source=$(realpath "$5")

. "$(dirname "$0")/privatex.sh"
pid=
keep_and_clean() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "${QEV_E2E_KEEP:-}" ] && mkdir -p "$QEV_E2E_KEEP" && cp "$work"/*.png "$QEV_E2E_KEEP" 2>/dev/null
    cleanup
}
trap keep_and_clean EXIT

start_x
mkdir -p "$work/run"

# Starts a program in the empty working directory, OpenGL held below 3.3; sets pid and wid (the
# dialog's window) and geometry ("X Y WIDTH HEIGHT").
start() {
    local name=$1
    shift
    (cd "$work/run" && exec env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy MESA_GL_VERSION_OVERRIDE=2.1 "$@") \
        2>"$work/$name.err" &
    pid=$!
    geometry=
    if ! wait_window '^delete \[\]your->hardware;$'; then
        fail "$name: no dialog window"; cat "$work/$name.err"; return 1
    fi
    sleep 0.5 # painted
    geometry=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    xdotool windowfocus --sync "$wid"
}

# The ending of a failure: status 1, the trace starting with "entering main" and ending with
# "d3d exception catched", the dialog shown (no "From showDialog").
check_ending() {
    local name=$1
    [ "$status" -eq 1 ] || fail "$name: exit status $status, expected 1"
    [ "$(head -n1 "$work/$name.err")" = "entering main" ] || fail "$name: trace does not start with entering main"
    [ "$(tail -n1 "$work/$name.err")" = "d3d exception catched" ] || fail "$name: trace does not end with d3d exception catched"
    grep -q "From showDialog" "$work/$name.err" && fail "$name: the dialog could not be shown"
}

# The throw site that guards device creation: the first throw macro from the call's line on.
line=$(awk '/direct3d->CreateDevice\(/ { found = 1 } found && /QEV_THROW/ { print NR; exit }' \
    "$source/d3d/dxbase.cpp")

# [1] The ways to close it; the first run also reads the screenshot against the template
# and gives the button's place for the click.
button=
for way in screenshot-and-click Return Escape close-request; do
    start "$way" "$qev" || continue
    if [ "$way" = screenshot-and-click ]; then
        import -window root "$work/shot.png" || fail "no screenshot"
        # shellcheck disable=SC2086
        out=$("$checker" "$work/shot.png" $geometry '.\dxbase' "$line" 'auto throw(d3d)')
        checked=$?
        echo "$out"
        [ "$checked" -eq 0 ] || fail "screenshot: see above"
        button=$(echo "$out" | awk '/^button/ {print $2, $3}')
        if [ -n "$button" ]; then
            # shellcheck disable=SC2086
            xdotool mousemove --sync $button click 1
        fi
    elif [ "$way" = close-request ]; then
        "$sendclose" "$wid" || fail "close-request: could not send it"
    else
        xdotool key "$way"
    fi
    finish 30
    pid=
    check_ending "$way"
done

# [2] A 2000-character message of numbered words: its first 1023 characters are kept and the
# last of them comes into view when the arrow key has moved the caret to the end.
message=$(awk 'BEGIN { for (i = 0; i < 401; i++) printf "%sw%03d", (i ? " " : ""), i }' | head -c 2000)
if start long "$probe" message "$message"; then
    xdotool key Tab
    xdotool key --delay 1 --repeat 1023 Right
    probe_line=$(grep -n 'QEV_THROW(message.c_str())' "$source/tests/app/entry_probe.cpp" | head -n1 | cut -d: -f1)
    # The dialog may still be taking the keys: look again until the end shows, or give up.
    for _ in $(seq 1 50); do
        import -window root "$work/long.png" || fail "no screenshot of the long message"
        # shellcheck disable=SC2086
        out=$("$checker" "$work/long.png" $geometry '.\entry_probe' "$probe_line" "$message" end 2>&1)
        checked=$?
        [ "$checked" -eq 0 ] && break
        sleep 0.2
    done
    echo "$out"
    [ "$checked" -eq 0 ] || fail "long message: see above"
    xdotool key Escape
    finish 30
    pid=
    check_ending long
fi

verdict "all dialog cases passed"

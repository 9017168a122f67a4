# Sourced by the whole-program tests: a work folder ($work) removed on exit; start_x, which
# starts a private X server and exports DISPLAY (the server is stopped on exit); wait_window,
# which waits for a window of the program started in the background as $pid; finish, which waits
# for that program to end; and fail/verdict, which count failed cases and end the test (a script
# that stops at its first failure defines its own fail after this).
work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
start_x() { # [WIDTHxHEIGHT], 1024x768 unless given
    if ! start_xvfb "${1:-1024x768}" "$work/xvfb.log"; then
        echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1
    fi
}

# Waits up to 60 s for a visible window named as the pattern says while $pid lives; sets wid
# (empty when none came).
wait_window() {
    wid=
    for _ in $(seq 1 600); do
        wid=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
        [ -n "$wid" ] && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Waits for $pid to end, up to $1 seconds (120 unless given: start-up content comes before the
# demo's first frame reads a key); sets status (124 when it had to be killed).
finish() {
    for _ in $(seq 1 $((${1:-120} * 10))); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid"
        wait "$pid" 2>/dev/null
        status=124
    else
        wait "$pid"
        status=$?
    fi
}

# Counts a failed case and goes on, so that one run reports every case.
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Ends the test: with the programs' traces ($work/*.err) and status 1 after any failed case,
# else with the given line and status 0.
verdict() {
    if [ "$failures" -ne 0 ]; then
        for f in "$work"/*.err; do echo "--- $f"; cat "$f"; done
        exit 1
    fi
    echo "$1"
}

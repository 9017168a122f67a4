# Sourced by every script that needs a private X server.
# start_xvfb WIDTHxHEIGHT LOG: starts Xvfb on a display number it picks itself (-displayfd, so two
# scripts never race for one), sets xvfb_pid and exports DISPLAY once the server accepts
# connections; returns 1 when it did not start. -noreset: by default the server resets when its
# last client leaves, and a program that connects during the reset fails to open the display, so
# a test that runs one program after another would fail now and then.
start_xvfb() {
    local size=$1 log=$2 fd_file
    fd_file=$(mktemp)
    Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -nolisten tcp 3>"$fd_file" 2>"$log" &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$fd_file" ] && break
        sleep 0.1
    done
    local display
    display=$(head -n1 "$fd_file")
    rm -f "$fd_file"
    [ -n "$display" ] || return 1
    export DISPLAY=":$display"
}

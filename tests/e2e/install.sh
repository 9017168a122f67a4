#!/usr/bin/env bash
# The installed demo as a desktop user meets it: installed into a temporary prefix that is then
# moved (nothing may point back into the build), it has a valid menu entry and its icon at every
# size; qev-play, started from /, plays the installed data (every file opened, none missing) and
# Escape gives status 1; the installed capture tool, run from an empty folder, renders the
# installed data exactly as the build's tool renders the build's data.
# Usage: install.sh BUILD_DIR
set -u
build=$(realpath "$1")
. "$(dirname "$0")/privatex.sh"
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$work/installed" >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install"; }
mv "$work/installed" "$work/prefix"
prefix=$work/prefix
data=$prefix/share/qev

# The menu entry starts the launcher, and its icon is there at every size a theme lists.
entry=$prefix/share/applications/qev.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -qx "Exec=qev-play" "$entry" && [ -x "$prefix/bin/qev-play" ] || fail "Exec names no installed launcher"
grep -qx "Icon=qev" "$entry" || fail "the entry names another icon"
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/qev.png
    [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size}x${size} icon"
done

start_x

# The launcher from /, every file it opens recorded per thread.
mkdir "$work/opened"
(cd / && exec env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
    strace -ff -e trace=openat,chdir -o "$work/opened/t" "$prefix/bin/qev-play") 2>"$work/trace.txt" &
pid=$!
wait_window '^QEV$' || { tail -20 "$work/trace.txt"; fail "no window titled QEV"; }
sleep 1
xdotool windowfocus --sync "$wid" key Escape
finish
[ "$status" = 124 ] && fail "Escape did not end the demo"
[ "$status" = 1 ] || { tail -20 "$work/trace.txt"; fail "qev-play gave status $status, expected 1"; }
grep -qx "quit exception catched" "$work/trace.txt" || fail "no quit in the trace"

cat "$work"/opened/t.* >"$work/opened.txt"
grep -qx "chdir(\"$data\") *= 0" "$work/opened.txt" ||
    fail "the launcher did not move into the installed data: $(grep chdir "$work/opened.txt")"
grep -E 'openat\(AT_FDCWD, "[^/]' "$work/opened.txt" | grep ENOENT && fail "a missing file (above)"
files=$(cd "$data" && find . -type f | sed 's|^\./||')
[ -n "$files" ] || fail "no data installed"
while IFS= read -r file; do # one a line: the shipped font is named after its face, spaces and all
    grep -F -e "(AT_FDCWD, \"$file\"," -e "(AT_FDCWD, \"$data/$file\"," "$work/opened.txt" |
        grep -qE '= [0-9]+$' || fail "the demo did not open $file"
done <<<"$files"

# The installed tools from an empty folder.
mkdir "$work/empty"
(cd "$work/empty" && "$prefix/bin/qev-capture" --time 37 --out f.png) >"$work/capture.log" 2>&1 ||
    { cat "$work/capture.log"; fail "the installed qev-capture failed"; }
grep -qxF "qev-capture: the demo's data from $data" "$work/capture.log" ||
    { head -3 "$work/capture.log"; fail "qev-capture did not say it used $data"; }
(cd "$build/data" && "$build/tools/capture/qev-capture" --time 37 --out "$work/reference.png") \
    >/dev/null 2>&1 || fail "the build's qev-capture failed"
cmp -s "$work/empty/f.png" "$work/reference.png" || fail "the installed capture differs from the build's"
(cd "$work/empty" && "$prefix/bin/qev-texgen" marble m.png) >/dev/null 2>&1 &&
    [ "$(identify -format '%wx%h' "$work/empty/m.png")" = 256x256 ] || fail "the installed qev-texgen"
echo "PASS"

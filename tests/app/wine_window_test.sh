#!/bin/sh
# Starts the Windows program under Wine on the test command's X display, waits for its main
# window by its title, keeps a picture of the screen for a person to look at, and ends it.
# usage: wine_window_test.sh PROGRAM SCREENSHOT EMULATOR...   (needs a display)
set -eu
program=$1 screenshot=$2
shift 2
fail() { echo "wine window: $1" >&2; exit 1; }

"$@" "$program" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
# A new Wine prefix is made on the first start, which takes a while.
window=""
for _ in $(seq 1 180); do
    kill -0 "$pid" 2>/dev/null || fail "the program ended on its own"
    window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Orvane Sequestor": .*/\1/p' | head -n 1)
    [ -n "$window" ] && break
    sleep 1
done
[ -n "$window" ] || fail "no window titled \"Orvane Sequestor\" appeared"
xwininfo -id "$window" | grep -q 'Map State: IsViewable' || fail "the window is not shown"
# Time to draw the menu bar, toolbar and tree.
sleep 3
import -window root "$screenshot"
echo "wine window: ok, $screenshot"

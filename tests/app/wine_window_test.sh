#!/bin/sh
# Starts the Windows program under Wine on the test command's X display, waits for its main
# window by its title, and ends it.
# usage: wine_window_test.sh PROGRAM EMULATOR...   (needs a display)
set -eu
program=$1
shift
fail() { echo "wine window: $1" >&2; exit 1; }
. "$(dirname "$0")/../support/wine_window.sh"

"$@" "$program" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
# A new Wine prefix is made on the first start, which takes a while.
wait_for_window "Orvane Sequestor" "$pid" 240 >/dev/null
echo "wine window: ok"

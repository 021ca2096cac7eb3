#!/bin/sh
# Starts the program with arguments that the toolkit's command-line parser would act on (--help
# prints usage and ends the program); they must be ignored: the program keeps running with its
# window shown until it is closed. Core dumps are off for it. It starts under a window manager
# (openbox, started here on the display) without a GTK critical or warning.
# usage: program_start_test.sh PROGRAM   (needs a display)
set -eu
program=$1
log=$(mktemp)
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
trap 'kill "$manager" 2>/dev/null || true; rm -f "$log"' EXIT
sleep 1
"$program" --help --no-such-option /no/such/archive.zip >/dev/null 2>"$log" &
pid=$!
sleep 3
if grep -E 'Gtk-(CRITICAL|WARNING)' "$log" >&2; then
    kill "$pid"
    echo "program start: GTK complained" >&2
    exit 1
fi
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" || true
    echo "program start: the program ended on its own" >&2
    exit 1
fi
# It holds the archive password at times, so a crash must leave no core file.
if ! grep -Eq '^Max core file size +0 +0 ' "/proc/$pid/limits"; then
    kill "$pid"
    echo "program start: core dumps are not turned off" >&2
    exit 1
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "program start: ok"

#!/bin/sh
# Runs a Windows program under Wine in the given Wine prefix, which is made on first use.
# usage: wine-emulator.sh WINEPREFIX PROGRAM [ARGUMENT...]
set -eu
WINEPREFIX=$1
shift
export WINEPREFIX
# Wine's own diagnostics stay out of the tests' output; no Mono or Gecko is looked for.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Tests run in parallel: the first makes the prefix while the others wait for it.
mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"

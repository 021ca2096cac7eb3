#!/bin/sh
# Compiles the Windows resource script and reads the result back: the icon group with its five
# images, the manifest's execution level and common controls, and the version block.
# usage: windows_resources_test.sh WINDRES RC_FILE ICON_DIR WORK_DIR
set -eu
windres=$1 rc=$2 icon_dir=$3 work=$4
object="$work/orvane-sequestor-res.o"
"$windres" --preprocessor=cpp --include-dir="$(dirname "$rc")" --include-dir="$icon_dir" \
    -i "$rc" -O coff -o "$object"
listing=$("$windres" -i "$object" -O rc)
fail() { echo "windows resources: $1" >&2; exit 1; }
echo "$listing" | grep -q 'Name: "IDI_INSTALL"' || fail "no icon group IDI_INSTALL"
[ "$(echo "$listing" | grep -c 'RT_ICON')" -eq 5 ] || fail "the icon group needs 5 images"
echo "$listing" | grep -q 'VERSIONINFO' || fail "no version block"
manifest=$(sed -n 's/.*level="\([^"]*\)" uiAccess="\([^"]*\)".*/\1 \2/p' "$(dirname "$rc")/orvane-sequestor.manifest")
[ "$manifest" = "asInvoker false" ] || fail "manifest execution level: $manifest"
grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
    "$(dirname "$rc")/orvane-sequestor.manifest" || fail "manifest lacks common controls 6.0.0.0"
echo "$listing" | grep -q '^1 24 /\* RT_MANIFEST \*/' || fail "no manifest resource"
echo "windows resources: ok"

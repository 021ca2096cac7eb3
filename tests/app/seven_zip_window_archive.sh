#!/bin/sh
# Makes the archive that the Windows window test opens and extracts under Wine, with 7-Zip: a
# small tree of files (text, random bytes, an empty file, names in other scripts marked as
# UTF-8) deflated under AES-256 with a printable key, as analysts' tools make them. Leaves
# DIR/source (the files), DIR/archive.zip and DIR/key (the key's bytes).
# usage: seven_zip_window_archive.sh DIR
set -eu
dir=$1
key='Quarantine-2026/Orvane:printable+key~with.64-characters_01234567'
rm -rf "$dir"
source="$dir/source"
mkdir -p "$source/reports/2026" "$source/samples" "$source/Привет"
i=0
while [ $i -lt 400 ]; do
    echo "line $i of the incident summary"
    i=$((i + 1))
done >"$source/reports/2026/summary.txt"
head -c 300000 /dev/urandom >"$source/samples/dropper.bin"
: >"$source/samples/empty.txt"
printf 'curriculum vitae' >"$source/Привет/Résumé.pdf"
printf '%s' "$key" >"$dir/key"
[ "$(wc -c <"$dir/key")" -eq 64 ] || { echo "the key is not 64 bytes" >&2; exit 1; }
(cd "$source" && 7z a -tzip -mem=AES256 -mcu=on -p"$key" "$dir/archive.zip" . >/dev/null)
echo "7-Zip archive: $dir/archive.zip"

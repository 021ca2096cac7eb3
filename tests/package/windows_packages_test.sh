#!/bin/sh
# The Windows packages: the zip holds the programs, README.txt and the licences in one folder;
# the installer, run silently under Wine in a fresh Wine prefix without administrator rights,
# installs below %LOCALAPPDATA%\Programs, adds a Start-menu entry for the program and registers
# its uninstaller under HKCU; the installed program starts (its window shows); the silent uninstaller then leaves
# nothing behind: no file of ours, no Start-menu entry, no uninstall key, and the prefix's
# drive C: as it was before the installation.
# usage: windows_packages_test.sh ZIP INSTALLER VERSION PROGRAMS PREFIX EMULATOR
#   PROGRAMS: the programs' file names, separated by spaces   (needs a display)
set -eu
zip=$1 installer=$2 version=$3 programs=$4 prefix=$5 emulator=$6
fail() { echo "windows packages: $1" >&2; exit 1; }
. "$(dirname "$0")/../support/wine_window.sh"

folder=$(basename "$zip" .zip)
expected=$(
    echo "$folder/"
    for program in $programs README.txt; do echo "$folder/$program"; done
    echo "$folder/licences/"
    for licence in wxWidgets wxWidgets-LGPL OpenSSL bzip2 libpng zlib MinGW-w64; do
        echo "$folder/licences/$licence.txt"
    done
)
[ "$(unzip -Z1 "$zip" | sort)" = "$(echo "$expected" | sort)" ] ||
    fail "the zip holds $(unzip -Z1 "$zip" | tr '\n' ' '), not $(echo "$expected" | tr '\n' ' ')"
for licence in $(unzip -Z1 "$zip" | grep '/licences/.'); do
    [ "$(unzip -p "$zip" "$licence" | wc -c)" -gt 500 ] || fail "$licence is no licence text"
done

# Wine would copy the Start-menu entry to the host's menus; it stays in the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
export WINEPREFIX="$prefix"
rm -rf "$prefix" "$prefix.before" "$prefix.after"
wine() { "$emulator" "$prefix" "$@"; }
trap 'wineserver -k 2>/dev/null || true' EXIT
unix_path() { wine winepath -u "$1" | tr -d '\r'; }
windows_variable() { wine cmd /c echo "%$1%" | tr -d '\r'; }
# All of drive C: but the temporary folders, where the uninstaller copies itself to run.
drive_c() { (cd "$prefix/drive_c" && find . -path '*/Temp' -prune -o -print | sort); }

install_dir="$(windows_variable LOCALAPPDATA)\\Programs\\Orvane Sequestor"
shortcut="$(windows_variable APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Orvane Sequestor.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvaneSequestor'
wineserver -w
drive_c >"$prefix.before"

wine "$installer" /S
wineserver -w
installed=$(unix_path "$install_dir")
for file in $programs README.txt licences/OpenSSL.txt uninstall.exe; do
    [ -f "$installed/$file" ] || fail "the installer did not install $file"
done
link=$(unix_path "$shortcut")
[ -f "$link" ] || fail "no Start-menu entry"
# The link holds its target's path in UTF-16 or in the ANSI code page.
tr -d '\000' <"$link" | grep -qF "$install_dir\orvane-sequestor.exe" ||
    fail "the Start-menu entry does not start $install_dir\orvane-sequestor.exe"
wine reg query "$key" /v DisplayVersion | grep -q "REG_SZ *$version" ||
    fail "no uninstall key with version $version under HKCU"
wine reg query "$key" /v UninstallString | grep -qF "$install_dir\\uninstall.exe" ||
    fail "the uninstall key does not name the uninstaller"

# The installed program starts and shows its window.
wine "$install_dir\orvane-sequestor.exe" >/dev/null 2>&1 &
program=$!
wait_for_window "Orvane Sequestor" "$program" 240 >/dev/null
wineserver -k
wineserver -w

wine "$install_dir\\uninstall.exe" /S
# The uninstaller runs on as a copy of itself from the temporary folder: wait for it.
wineserver -w
[ ! -e "$installed" ] || fail "left behind: $(cd "$installed" && find . | tr '\n' ' ')"
[ ! -e "$link" ] || fail "the Start-menu entry was left behind"
if wine reg query "$key" >/dev/null 2>&1; then
    fail "the uninstall key was left behind"
fi
drive_c >"$prefix.after"
diff "$prefix.before" "$prefix.after" >&2 || fail "drive C: differs after the uninstallation"
echo "windows packages: zip and installer ok"

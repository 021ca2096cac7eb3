#!/bin/sh
# Every Windows program of the build imports only DLLs that Windows itself provides: no C++
# runtime, thread library, zlib or OpenSSL DLL has to travel beside it.
# usage: windows_imports_test.sh OBJDUMP PROGRAM_DIR
set -eu
objdump=$1 dir=$2
system_dlls="advapi32 bcrypt comctl32 comdlg32 crypt32 gdi32 imm32 kernel32 msimg32 msvcrt
ntdll ole32 oleacc oleaut32 rpcrt4 shell32 shlwapi user32 uxtheme version winmm winspool.drv ws2_32"
count=0
for program in "$dir"/*.exe; do
    [ -e "$program" ] || continue
    count=$((count + 1))
    for dll in $("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
        name=$(echo "$dll" | tr 'A-Z' 'a-z' | sed 's/\.dll$//')
        case " $(echo $system_dlls) " in
        *" $name "*) ;;
        *)
            echo "windows imports: $(basename "$program") needs $dll" >&2
            exit 1
            ;;
        esac
    done
done
[ "$count" -gt 0 ] || { echo "windows imports: no program in $dir" >&2; exit 1; }
echo "windows imports: $count programs, system DLLs only"

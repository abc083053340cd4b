#!/usr/bin/env bash
# kalvix.exe runs alone: it imports only DLLs that every Windows has (OLEACC and OLEAUT32
# for screen readers), and is stripped; its manifest declares it aware of long paths.
# Usage: imports_test.sh KALVIX_EXE
set -euo pipefail
exe=$1
objdump=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null || { echo "$objdump is missing" >&2; exit 1; }
system_dlls='^(ntdll|KERNEL32|USER32|GDI32|SHELL32|ADVAPI32|COMCTL32|OLE32|OLEAUT32|OLEACC|msvcrt)\.dll$'
mapfile -t imports < <("$objdump" -p "$exe" | sed -n 's/^\tDLL Name: //p')
((${#imports[@]} > 0)) || { echo "FAIL: no imports read from $exe" >&2; exit 1; }
for dll in "${imports[@]}"; do
    grep -qiE "$system_dlls" <<<"$dll" || { echo "FAIL: $exe needs $dll" >&2; exit 1; }
done
if "$objdump" -h "$exe" | grep -q '\.debug_'; then
    echo "FAIL: $exe carries debugging sections" >&2
    exit 1
fi
if "$objdump" -t "$exe" | grep -q '^\[ *[0-9]'; then
    echo "FAIL: $exe carries a symbol table" >&2
    exit 1
fi
# The manifest that lets paths pass MAX_PATH where the system allows it.
if ! "$objdump" -p "$exe" | grep -q 'Entry: ID: 0x000018' || ! grep -aq '<ws2:longPathAware>true</ws2:longPathAware>' "$exe"; then
    echo "FAIL: $exe has no manifest declaring longPathAware" >&2
    exit 1
fi
echo "imports: ${imports[*]}; $(stat -c %s "$exe") bytes"

#!/usr/bin/env bash
# Checks the built executable as a file: a 32-bit i386 PE (PE32) for the GUI subsystem, stripped,
# importing at its start only kernel32 and msvcrt (the other system DLLs delay-loaded), with the
# resources the program relies on, its manifest and its version information (scripts/check-resources).
# Usage: tests/win32/check_executable.sh PATH/TO/UninstallFree.exe
# Prints one line per check; exits 1 on any mismatch, 2 on bad usage or a missing tool.
set -uo pipefail

if (($# != 1)) || [[ ! -f $1 ]]; then
    echo "usage: $0 PROGRAM.exe" >&2
    exit 2
fi
exe=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
for tool in "$objdump" od; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "check_executable: missing $tool" >&2
        exit 2
    fi
done

failures=0
check() { # check NAME EXPECTED ACTUAL
    if [[ $2 == "$3" ]]; then
        echo "ok   $1"
    else
        echo "FAIL $1: expected [$2], got [$3]"
        failures=$((failures + 1))
    fi
}
u16() { od -An -tu2 --endian=little -j "$2" -N 2 "$1" 2>/dev/null | tr -d ' \n'; }
u32() { od -An -tu4 --endian=little -j "$2" -N 4 "$1" 2>/dev/null | tr -d ' \n'; }

headers=$("$objdump" -p "$exe" 2>&1)

# The machine is read from the file itself: the PE header's offset is at 0x3c, the machine
# field follows the 4-byte signature.
pe=$(u32 "$exe" 60)
check "PE signature at the header offset" "17744" "$(u16 "$exe" "$pe")"  # "PE"
check "machine 0x014c (i386)" "$((0x014c))" "$(u16 "$exe" $((pe + 4)))"
check "optional header Magic 010b (PE32)" "010b" "$(awk '$1 == "Magic" { print $2 }' <<<"$headers")"
check "subsystem 2 (Windows GUI)" "00000002" "$(awk '$1 == "Subsystem" { print $2 }' <<<"$headers")"

# Only system DLLs: the compiler's run-time must be linked in, never loaded from beside the program.
# Bound at the start only what the start-up code needs: the loader looks for these, and for what
# they pull in, in the program's own folder too; every other DLL is delay-loaded once WinMain has
# restricted the search to the system folder (cmake/win32.cmake).
allowed="KERNEL32.DLL MSVCRT.DLL"
imports=$(awk '$1 == "DLL" && $2 == "Name:" { print toupper($3) }' <<<"$headers" | sort -u | tr '\n' ' ')
check "imports some DLLs, KERNEL32 among them" "yes" \
    "$(grep -q 'KERNEL32.DLL' <<<"$imports" && echo yes || echo "no: $imports")"
unexpected=""
for dll in $imports; do
    [[ " $allowed " == *" $dll "* ]] || unexpected+="$dll "
done
check "imports only $allowed" "" "$unexpected"

check "stripped: no symbol table" "0" "$(u32 "$exe" $((pe + 12)))"

echo "-- resources"
"$root/scripts/check-resources" "$exe" || failures=$((failures + 1))

if ((failures)); then
    echo "check_executable: $failures check(s) failed for $exe"
    exit 1
fi
echo "check_executable: all checks passed for $exe"

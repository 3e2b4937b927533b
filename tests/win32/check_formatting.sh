#!/usr/bin/env bash
# Checks from link maps that a program formats through msvcrt.dll's _vsnwprintf directly: neither
# the toolchain's C99 wrapper around it (its code and unwind tables cost a tenth of the size
# budget) nor the toolchain's own printf linked in. Given the
# executable's map and the formatting test's, it shows that the test proves what the product runs.
# Usage: tests/win32/check_formatting.sh PROGRAM.map...
set -uo pipefail
if (($# == 0)); then
    echo "usage: $0 PROGRAM.map..." >&2
    exit 2
fi
failures=0
for map in "$@"; do
    if [[ ! -f $map ]]; then
        echo "FAIL $map: no such map"
        failures=1
        continue
    fi
    members=$(grep -o 'lib[a-z0-9_]*\.a([^)]*)' "$map" | sort -u)
    if grep -qE 'libmingwex_a-(vsnprintf|vsnwprintf|vswprintf)\.o' <<<"$members"; then
        echo "FAIL $map: a C99 wrapper around msvcrt.dll's formatting is linked in"
        failures=1
    else
        echo "ok   $map: no wrapper around msvcrt.dll's formatting"
    fi
    own=$(grep -E 'mingw_(w?pformat|vsnw?printf|snw?printf|vfw?printf|w?printf)' <<<"$members")
    if [[ -z $own ]]; then
        echo "ok   $map: none of the toolchain's own printf"
    else
        echo "FAIL $map: the toolchain's own printf is linked in: $own"
        failures=1
    fi
done
exit $failures

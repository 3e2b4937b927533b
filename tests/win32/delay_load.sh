#!/usr/bin/env bash
# The delay-load helper under Wine (tests/win32/delay_probe.cpp): a delayed system call is bound
# and returns; a library that is only beside the program is never loaded from there (the copy of
# the planted DLL records any load that runs it), and the process ends with 0 before the call, as
# it does for a call its library lacks.
# Usage: tests/win32/delay_load.sh PATH/TO/delay_probe.exe PATH/TO/planted.dll
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: $0 delay_probe.exe planted.dll" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/markers"
cp "$1" "$work/delay_probe.exe"
cp "$2" "$work/delayprobe.dll"
failed=0

# expect CASE OUTPUT CODE
expect() {
    local out code
    # A time-out, so that a crash that starts Wine's debugger fails the case instead of hanging.
    (cd "$work" && PLANTED_MARKERS="Z:${work//\//\\}\\markers" timeout 120 "$here/../../scripts/wine-run" "$work/delay_probe.exe" "$1" \
        >"$work/out" 2>/dev/null)
    code=$?
    out=$(tr -d '\r' <"$work/out")
    if [ "$out" = "$2" ] && [ "$code" = "$3" ]; then echo "ok: $1: output '${out}', exit code $code"
    else echo "FAIL: $1: output '${out}' (expected '$2'), exit code $code (expected $3)"; failed=1; fi
}
expect system bound 3
expect beside "" 0
expect missing "" 0
ran=$(ls "$work/markers")
if [ -z "$ran" ]; then echo "ok: the DLL beside the probe never ran"
else echo "FAIL: the DLL beside the probe ran: $ran"; failed=1; fi
exit $failed

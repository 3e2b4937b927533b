#!/bin/bash
# Runs boxdriver on fakeboxes under Wine and checks the transcripts.
# Usage: selftest.sh BUILD_DIR   (the folder holding boxdriver.exe and fakeboxes.exe)
# Builds nothing. Uses its own Wine prefix, $BOXDRIVER_WINEPREFIX or
# BUILD_DIR/boxdriver-wineprefix, made headless on first use by scripts/wine-prefix.
set -u

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 BUILD_DIR" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd)

find_exe() {
    if [ -f "$build_dir/$1" ]; then
        echo "$build_dir/$1"
    else
        find "$build_dir" -name "$1" -type f -print -quit
    fi
}
driver=$(find_exe boxdriver.exe)
fake=$(find_exe fakeboxes.exe)
if [ -z "$driver" ] || [ -z "$fake" ]; then
    echo "selftest: boxdriver.exe or fakeboxes.exe not found under $build_dir" >&2
    exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX="${BOXDRIVER_WINEPREFIX:-$build_dir/boxdriver-wineprefix}"
export WINEDEBUG=-all
"$here/../../../scripts/wine-prefix" "$WINEPREFIX" || exit 2

fake_win=$(wine winepath -w "$fake" 2>/dev/null)
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

# Drops what changes from run to run (ids, times, the build folder) so the
# transcript can be compared whole.
normalize() {
    sed -E -e 's/ (pid|parent|answered|t)=[0-9]+//g' \
           -e 's/exe="([^"]*\\\\)?([^"\\]*)"/exe="\2"/'
}

# Every line naming proc=k must carry the same pid, and each descendant's
# parent must be an earlier followed process.
check_pids() {
    awk '
        { proc = ""; pid = ""; parent = ""
          for (i = 2; i <= NF; i++) {
              if ($i ~ /^proc=[0-9]+$/) proc = substr($i, 6)
              else if ($i ~ /^pid=[0-9]+$/) pid = substr($i, 5)
              else if ($i ~ /^parent=[0-9]+$/) parent = substr($i, 8)
          }
          if (proc == "" || pid == "") next
          if (proc in pidof && pidof[proc] != pid) { print "proc " proc " has pids " pidof[proc] " and " pid; bad = 1 }
          pidof[proc] = pid
          if ($1 == "proc" && proc > 1) {
              found = 0
              for (k in pidof) if (k < proc && pidof[k] == parent) found = 1
              if (!found) { print "proc " proc " has parent " parent ", not a followed process"; bad = 1 }
          }
        }
        END { exit bad }' "$1"
}

# run_case [--unnamed-ok] NAME EXPECTED_RC EXPECTED_TRANSCRIPT DRIVER_ARGS...
# --unnamed-ok: a process stopped by the time-out may not have had its name yet (Wine learns it
# only once the process has started, which a loaded machine can delay past the limit): an empty
# name counts as fakeboxes.exe.
run_case() {
    local unnamed='s/^$//'
    [ "$1" = "--unnamed-ok" ] && { unnamed='s/ exe=""$/ exe="fakeboxes.exe"/'; shift; }
    local name=$1 want_rc=$2 want=$3
    shift 3
    local out="$work/$name.out"
    wine "$driver" "$@" >"$out" 2>"$work/$name.err"
    local rc=$?
    [ "$rc" -eq "$want_rc" ] || fail "$name: exit code $rc, expected $want_rc"
    if ! diff -u <(printf '%s\n' "$want") <(normalize <"$out" | sed "$unnamed") >"$work/$name.diff"; then
        fail "$name: transcript differs"
        cat "$work/$name.diff"
    fi
    check_pids "$out" || fail "$name: inconsistent pids"
    [ "$failures" -eq 0 ] || { echo "--- raw output of $name:"; cat "$out" "$work/$name.err"; }
}

# Launcher answered OK, so it starts the child and ends at once; the child's
# first box takes the second answer, its second box the default OK.
run_case two-processes 0 'proc proc=1 exe="fakeboxes.exe"
box proc=1 caption="Fake Boxes Launcher" text="Remove the fake product?\nAll of it." buttons=OK,Cancel owner=1 owner_visible=0 answer=ok
proc proc=2 exe="fakeboxes.exe"
visible proc=2 class="FakeBoxesWork" title="Working"
box proc=2 caption="Fake Boxes Child" text="Done: \"C:\\Fake\\Dir\"\n\tsecond line" buttons=OK,Cancel owner=0 owner_visible=0 answer=cancel
box proc=2 caption="Fake Boxes Child" text="Finished." buttons=OK owner=0 owner_visible=0 answer=ok
exit proc=1 code=101 killed=0
exit proc=2 code=12 killed=0
done boxes=3 timeout=0' \
    --answer ok --answer cancel -- "$fake_win"

run_case cancelled 0 'proc proc=1 exe="fakeboxes.exe"
box proc=1 caption="Fake Boxes Launcher" text="Remove the fake product?\nAll of it." buttons=OK,Cancel owner=1 owner_visible=0 answer=cancel
exit proc=1 code=102 killed=0
done boxes=1 timeout=0' \
    --answer CANCEL -- "$fake_win"

run_case default-answers 0 'proc proc=1 exe="fakeboxes.exe"
box proc=1 caption="Fake Boxes Launcher" text="Remove the fake product?\nAll of it." buttons=OK,Cancel owner=1 owner_visible=0 answer=ok
proc proc=2 exe="fakeboxes.exe"
visible proc=2 class="FakeBoxesWork" title="Working"
box proc=2 caption="Fake Boxes Child" text="Done: \"C:\\Fake\\Dir\"\n\tsecond line" buttons=OK,Cancel owner=0 owner_visible=0 answer=ok
box proc=2 caption="Fake Boxes Child" text="Finished." buttons=OK owner=0 owner_visible=0 answer=ok
exit proc=1 code=101 killed=0
exit proc=2 code=11 killed=0
done boxes=3 timeout=0' \
    -- "$fake_win"

# A program path and current folder with blanks, as under Program Files.
mkdir -p "$work/with blank"
cp "$fake" "$work/with blank/fake boxes.exe"
blank_win=$(wine winepath -w "$work/with blank" 2>/dev/null)
blank_esc=$(printf '%s' "$blank_win" | sed 's/\\/\\\\/g')
run_case current-folder 0 'proc proc=1 exe="fake boxes.exe"
box proc=1 caption="Fake Boxes Folder" text="'"$blank_esc"'" buttons=OK owner=0 owner_visible=0 answer=ok
exit proc=1 code=0 killed=0
done boxes=1 timeout=0' \
    --cwd "$blank_win" -- "$blank_win\\fake boxes.exe" cwd

# A command line from a file, byte for byte: quotes kept, not escaped as Wine escapes arguments.
fake_esc=$(printf '%s' "$fake_win" | sed 's/\\/\\\\/g')
printf '"%s" "a b" cmdline\r\n' "$fake_win" >"$work/command"
run_case command-file 0 'proc proc=1 exe="fakeboxes.exe"
box proc=1 caption="Fake Boxes Command Line" text="\"'"$fake_esc"'\" \"a b\" cmdline" buttons=OK owner=0 owner_visible=0 answer=ok
exit proc=1 code=0 killed=0
done boxes=1 timeout=0' \
    --command-file "$(wine winepath -w "$work/command" 2>/dev/null)"

# With the program named apart, an unquoted path with blanks stays unquoted.
printf '%s\\fake boxes.exe cmdline\n' "$blank_win" >"$work/unquoted"
run_case application 0 'proc proc=1 exe="fake boxes.exe"
box proc=1 caption="Fake Boxes Command Line" text="'"$blank_esc"'\\fake boxes.exe cmdline" buttons=OK owner=0 owner_visible=0 answer=ok
exit proc=1 code=0 killed=0
done boxes=1 timeout=0' \
    --application "$blank_win\\fake boxes.exe" --command-file "$(wine winepath -w "$work/unquoted" 2>/dev/null)"

# --env reaches the started process, Greek letters (outside code page 1252) included.
run_case environment 0 'proc proc=1 exe="fakeboxes.exe"
box proc=1 caption="Fake Boxes Environment" text="43 3a 5c 3b1 3b2" buttons=OK owner=0 owner_visible=0 answer=ok
exit proc=1 code=0 killed=0
done boxes=1 timeout=0' \
    --env 'FAKE_VALUE=C:\αβ' -- "$fake_win" env FAKE_VALUE

run_case mnemonics 0 'proc proc=1 exe="fakeboxes.exe"
box proc=1 caption="Fake Boxes Question" text="Keep going?" buttons=Yes,No,Cancel owner=0 owner_visible=0 answer=cancel
exit proc=1 code=2 killed=0
done boxes=1 timeout=0' \
    --answer cancel -- "$fake_win" yesno

run_case --unnamed-ok time-out 1 'proc proc=1 exe="fakeboxes.exe"
exit proc=1 code=1 killed=1
done boxes=0 timeout=1' \
    --timeout 1000 -- "$fake_win" hang

# A held box is answered no earlier than asked.
run_case delayed-answer 0 'proc proc=1 exe="fakeboxes.exe"
box proc=1 caption="Fake Boxes Folder" text="C:\\windows" buttons=OK owner=0 owner_visible=0 answer=ok
exit proc=1 code=0 killed=0
done boxes=1 timeout=0' \
    --delay 700 --cwd 'C:\windows' -- "$fake_win" cwd
held=$(awk '$1 == "box" { for (i = 2; i <= NF; i++) if ($i ~ /^t=/) b = substr($i, 3) }
            $1 == "exit" { for (i = 2; i <= NF; i++) if ($i ~ /^t=/) e = substr($i, 3) }
            END { print int((e - b) / 1000) }' "$work/delayed-answer.out")
[ "$held" -ge 700 ] || fail "delayed-answer: box ended ${held} ms after it was made, expected >= 700"

# Usage and start errors: exit code 2, nothing on stdout.
while IFS='|' read -r name args; do
    eval "set -- $args"
    wine "$driver" "$@" >"$work/$name.out" 2>"$work/$name.err"
    rc=$?
    [ "$rc" -eq 2 ] || fail "$name: exit code $rc, expected 2"
    [ ! -s "$work/$name.out" ] || fail "$name: printed on stdout: $(cat "$work/$name.out")"
    grep -q boxdriver "$work/$name.err" || fail "$name: no message on stderr"
done <<'EOF'
no-command|--answer ok
empty-command|--answer ok --
bad-answer|--answer maybe -- 'C:\windows\system32\notepad.exe'
missing-value|--timeout
bad-timeout|--timeout 5s -- 'C:\windows\system32\notepad.exe'
unknown-option|--wait 5 -- 'C:\windows\system32\notepad.exe'
bad-env|--env NOVALUE -- 'C:\windows\system32\notepad.exe'
missing-command-file|--command-file 'C:\no\such\command.txt'
missing-program|-- 'C:\no\such\program.exe'
EOF

if [ "$failures" -ne 0 ]; then
    echo "selftest: $failures failure(s)"
    exit 1
fi
echo "selftest: all passed"

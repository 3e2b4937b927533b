#!/usr/bin/env bash
# End-to-end scenarios: the built UninstallFree.exe under Wine, against installations laid out
# in a headless prefix, its boxes read and answered by boxdriver.exe as a user would.
#
#   scenarios.sh BUILD_DIR [SCENARIO...]     all scenarios when none is named
#   scenarios.sh --list
#
# BUILD_DIR holds UninstallFree.exe, boxdriver.exe, holder.exe, keylink.exe, racer.exe, planted.dll
# and bare.exe (or see find_exe below).
# Prefixes: $E2E_WINEPREFIX (64-bit, default BUILD_DIR/e2e-prefix) and $E2E_WINEPREFIX32
# (32-bit, default BUILD_DIR/e2e-prefix32), made on first use. Every scenario starts from a
# reset prefix. Prints one line per failed check and a closing "N passed, N skipped, N failed";
# exits 1 when any scenario failed, 77 when all that ran were skipped (each skip line says which
# known Wine limitation), 2 when it could not run at all.
set -u

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
# shellcheck source=fixture.sh
. "$here/fixture.sh"

SCENARIOS=(full_removal full_removal_32bit_prefix declined plus_edition other_product_kept
           in_use_editor_running in_use_editor_running_32bit_prefix in_use_help_file_held
           in_use_help_file_held_32bit_prefix in_use_start_menu_shortcut_held
           in_use_start_menu_shortcut_held_32bit_prefix in_use_prompt_in_subfolder
           in_use_prompt_in_subfolder_32bit_prefix nothing_installed start_menu_removed_by_hand marker_argument
           marker_lookalikes
           link_in_program_folder link_in_start_menu_folder link_to_maker_folder
           program_folder_is_link maker_folder_is_link start_menu_folder_is_link
           file_link_in_program_folder user_key_is_registry_link
           read_only_shortcuts read_only_plus_files
           temp_missing temp_outside_code_page temp_outside_code_page_32bit_prefix
           temp_look_alike temp_look_alike_32bit_prefix
           started_outside_code_page started_outside_code_page_32bit_prefix
           marker_quoted_argument_with_blanks marker_quoted marker_unquoted_path_with_blanks
           marker_handle_current_process marker_handle_small_number
           race_overwrite race_rename race_replace race_hardlink race_scanner
           race_swap_folder race_swap_folder_32bit_prefix
           race_held_link race_held_link_32bit_prefix
           planted_dlls_start_folder planted_dlls_start_folder_32bit_prefix planted_dlls_temp
           planted_dlls_temp_32bit_prefix
           names_outside_code_page device_name_in_program_folder
           lookalike_desktop lookalike_desktop_32bit_prefix
           desktop_outside_code_page desktop_outside_code_page_32bit_prefix
           crash_at_start crash_at_start_32bit_prefix crash_in_removal crash_in_removal_32bit_prefix
           crash_at_box crash_at_box_32bit_prefix names_beyond_bmp
           in_use_programs_shortcut_held in_use_programs_shortcut_held_32bit_prefix
           in_use_prompt_in_program_folder in_use_prompt_in_program_folder_32bit_prefix
           in_use_prompt_in_menu_folder in_use_prompt_in_menu_folder_32bit_prefix
           in_use_prompt_in_menu_maker_folder in_use_prompt_in_menu_maker_folder_32bit_prefix
           in_use_prompt_in_files_maker_folder in_use_prompt_in_files_maker_folder_32bit_prefix
           in_use_plus_uninstaller_held in_use_plus_uninstaller_held_32bit_prefix
           temp_on_drive_z temp_on_drive_z_32bit_prefix names_stored_in_another_case
           known_folder_lower_case_drive known_folder_lower_case_drive_32bit_prefix)

if [ "${1:-}" = "--list" ]; then
    printf '%s\n' "${SCENARIOS[@]}"
    exit 0
fi
if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 BUILD_DIR [SCENARIO...] | --list" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd)
shift

# $E2E_UNINSTALLER, $E2E_DRIVER, $E2E_HOLDER, $E2E_KEYLINK, $E2E_RACER name the programs; otherwise
# they are looked for under BUILD_DIR, never inside a prefix (which holds copies of the uninstaller).
find_exe() {
    if [ -f "$build_dir/$1" ]; then echo "$build_dir/$1"
    else find "$build_dir" -name drive_c -prune -o -name "$1" -type f -print -quit; fi
}
UNINSTALLER=${E2E_UNINSTALLER:-$(find_exe UninstallFree.exe)}
DRIVER=${E2E_DRIVER:-$(find_exe boxdriver.exe)}
HOLDER=${E2E_HOLDER:-$(find_exe holder.exe)}
KEYLINK=${E2E_KEYLINK:-$(find_exe keylink.exe)}
RACER=${E2E_RACER:-$(find_exe racer.exe)}
PLANTED=${E2E_PLANTED:-$(find_exe planted.dll)}
BARE=${E2E_BARE:-$(find_exe bare.exe)}
# fixture_reset removes the registry links a scenario left with it.
FIXTURE_KEYLINK=$KEYLINK
for tool in UNINSTALLER DRIVER HOLDER KEYLINK RACER PLANTED BARE; do
    if [ ! -f "${!tool}" ]; then
        echo "scenarios: no ${tool,,} program (${!tool:-not found under $build_dir}); build the win32 preset first" >&2
        exit 2
    fi
done
PREFIX64=${E2E_WINEPREFIX:-$build_dir/e2e-prefix}
PREFIX32=${E2E_WINEPREFIX32:-$build_dir/e2e-prefix32}

# One run at a time over these prefixes, even from separate ctest or shell invocations: every
# scenario resets and lays out the same folders and keys.
mkdir -p "$(dirname "$PREFIX64")"
exec 8>"$PREFIX64.run.lock"
flock 8
# Wine's processes, the wineserver above all, must not keep the lock after this run.
wine() { command wine "$@" 8>&-; }
wineserver() { command wineserver "$@" 8>&-; }

work=$(mktemp -d)
used_prefixes=()
cleanup() {
    local p
    for p in "${used_prefixes[@]}"; do WINEPREFIX=$p wineserver -k >/dev/null 2>&1; done
    rm -rf "$work"
}
trap cleanup EXIT

# ---- Expected boxes, as boxdriver writes them ------------------------------------------------

# The tests' shared texts (tests/product/boxes.inc), escaped as boxdriver writes them.
CAPTION=$(product_box_text kCaption)
CONFIRM_TEXT=$(product_box_text kConfirmText)
SUCCESS_TEXT=$(product_box_text kSuccessText)
ERROR_TEXT=$(product_box_text kErrorText)

# box_line PROC TEXT BUTTONS ANSWER: every box is owned by the never-shown main window.
box_line() {
    printf 'box proc=%s caption="%s" text="%s" buttons=%s owner=1 owner_visible=0 answer=%s' "$1" "$CAPTION" "$2" "$3" "$4"
}

# The hand-over: the confirmation answered OK, the copy in the temporary folder shows the outcome.
handover_transcript() {
    printf '%s\n' 'proc proc=1 exe="UninstallFree.exe"' "$(box_line 1 "$CONFIRM_TEXT" OK,Cancel ok)" \
        'proc proc=2 exe="DelXXXX.tmp"' "$(box_line 2 "$1" OK ok)" \
        'exit proc=1 code=0 killed=0' 'exit proc=2 code=0 killed=0' 'done boxes=2 timeout=0'
}

# One process, one box.
single_box_transcript() {
    printf '%s\n' 'proc proc=1 exe="UninstallFree.exe"' "$(box_line 1 "$1" "$2" "$3")" \
        'exit proc=1 code=0 killed=0' 'done boxes=1 timeout=0'
}

# ---- Bookkeeping -----------------------------------------------------------------------------

scenario=""
case_note=""   # which case of a table is running, for the failure lines
scenario_failed=0
fail() {
    echo "FAIL [$scenario${case_note:+: $case_note}]: $*"
    scenario_failed=1
}

# A clean prefix of the given architecture, with the known folders of fixture.sh set for it.
use_clean_prefix() {
    local prefix=$1 arch=$2
    WINEARCH=$arch "$repo/scripts/wine-prefix" "$prefix" 8>&- || { fail "cannot make the $arch prefix $prefix"; return 1; }
    fixture_use_prefix "$(cd "$prefix" && pwd)"
    [ "$FIXTURE_ARCH" = "$arch" ] || { fail "$prefix is a $FIXTURE_ARCH prefix, wanted $arch"; return 1; }
    case " ${used_prefixes[*]} " in *" $WINEPREFIX "*) ;; *) used_prefixes+=("$WINEPREFIX") ;; esac
    fixture_reset
}

# What the Free edition alone installs, as paths and keys that must be gone afterwards.
free_parts() {
    FREE_PARTS=("$W_MENU" "$W_PROGRAM" "$W_DESKTOP\\$FIXTURE_DISPLAY.lnk" "$W_PROGRAMS\\$FIXTURE_DISPLAY.lnk"
                'HKCU\Software\Kestrune\Orlavex' "$FIXTURE_UNINSTALL_KEY\\$FIXTURE_DISPLAY")
    # Emptied by the removal, so removed too when nothing else of the maker's is there.
    MAKER_FOLDERS=("$W_PROGRAMS\\$FIXTURE_MAKER" "$W_PROGRAM_FILES\\$FIXTURE_MAKER")
}

snapshot() { fixture_sorted_snapshot >"$work/$1"; }

# Copies the built uninstaller to a folder outside the installation (a Windows path).
place_uninstaller() {
    mkdir -p "$(fixture_linux_path "$1")"
    cp "$UNINSTALLER" "$(fixture_linux_path "$1")/UninstallFree.exe"
}

# The driver's limit for one run: only a guard against a hang, so far above what a run takes on a
# loaded machine (seconds).
BOX_TIMEOUT_MS=${E2E_BOX_TIMEOUT_MS:-120000}

# run_uninstaller DRIVER_ARGS... -- COMMAND...: the transcript, normalized, in $work/transcript
# (raw in transcript.raw). Ids, times and folders change from run to run; the temporary copy's
# number too.
run_uninstaller() {
    (cd "$WINEPREFIX/drive_c" && wine "$DRIVER" --timeout "$BOX_TIMEOUT_MS" "$@") >"$work/transcript.raw" 2>"$work/driver.err"
    local rc=$?
    [ "$rc" -eq 0 ] || fail "boxdriver ended with $rc (1: time-out, 2: could not start): $(cat "$work/driver.err")"
    sed -E -e 's/ (pid|parent|answered|t)=[0-9]+//g' \
           -e 's/exe="([^"]*\\\\)?([^"\\]*)"/exe="\2"/' \
           -e 's/exe="[Dd][Ee][Ll][0-9A-Fa-f]+\.[Tt][Mm][Pp]"/exe="DelXXXX.tmp"/' \
           "$work/transcript.raw" >"$work/transcript"
}

expect_transcript() {
    if ! diff -u --label expected --label seen <(printf '%s\n' "$1") "$work/transcript" >"$work/diff"; then
        fail "boxes, processes or exit codes differ:"
        sed 's/^/    /' "$work/diff"
        echo "    raw transcript:"
        sed 's/^/    /' "$work/transcript.raw"
    fi
}

# The child's outcome box comes only after the launcher has ended.
expect_launcher_ended_first() {
    local order
    order=$(awk '{ t = ""; for (i = 2; i <= NF; i++) if ($i ~ /^t=/) t = substr($i, 3) }
                 $1 == "exit" && $2 == "proc=1" { ended = t }
                 $1 == "box" && / proc=2 / { shown = t }
                 END { if (ended == "" || shown == "") print "missing"; else if (ended + 0 <= shown + 0) print "ok"; else print ended " " shown }' \
                "$work/transcript.raw")
    case $order in
        ok) ;;
        missing) fail "no launcher exit or no box of the copy to compare" ;;
        *) fail "the copy showed its box at ${order#* } ms, before the launcher ended at ${order% *} ms" ;;
    esac
}

# The process that removes runs from a copy in the temporary folder, not from the program folder.
expect_copy_in_temp() {
    local exe
    exe=$(sed -n 's/^proc proc=2 .* exe="\(.*\)" t=[0-9]*$/\1/p' "$work/transcript.raw")
    exe=${exe//\\\\/\\}
    [ "${exe%\\*}" = "$W_TEMP" ] || fail "the second process ran from ${exe:-nowhere}, not from the temporary folder $W_TEMP"
}

# expect_no_temp_copy [FOLDER]: no copy of the uninstaller is left in the temporary folder (a
# Windows path; the prefix's own by default). Wine deletes it within ~0.1 s of the copy's process
# ending on an idle machine; a loaded one can delay that by seconds: 10 s are allowed.
expect_no_temp_copy() {
    local folder=${1:-$W_TEMP} i left
    for i in $(seq 100); do
        left=$(cd "$(fixture_linux_path "$folder")" && ls -d [Dd]el*.tmp 2>/dev/null)
        [ -z "$left" ] && return 0
        sleep 0.1
    done
    fail "left in the temporary folder $folder: $(echo $left)"
}

# expect_changes [--outside PATH]... BEFORE GONE...: the machine now is the BEFORE snapshot less
# each GONE path or key and everything below it; nothing else appeared, went or changed size.
# Each --outside PATH and what is below it are left out of the comparison.
expect_changes() {
    : >"$work/outside"
    while [ "$1" = "--outside" ]; do
        printf '%s\n' "$2" >>"$work/outside"
        shift 2
    done
    local before=$1
    shift
    snapshot after
    printf '%s\n' "$@" >"$work/gone"
    # Keeps the lines of a snapshot that are neither below a listed path nor below an outside one.
    keep() {
        awk -F'\t' '
            function under(path, top) { return path == top || index(path, top "\\") == 1 }
            FILENAME == ARGV[1] { if ($0 != "") outside[++m] = $0; next }
            FILENAME == ARGV[2] { if ($0 != "") gone[++n] = $0; next }
            { for (i = 1; i <= m; i++) if (under($2, outside[i])) next
              for (i = 1; i <= n; i++) if (under($2, gone[i])) next; print }' "$work/outside" "$1" "$2"
    }
    keep "$work/gone" "$work/$before" >"$work/expected"
    : >"$work/none"
    keep "$work/none" "$work/after" >"$work/seen"
    if ! diff --label expected --label seen "$work/expected" "$work/seen" >"$work/diff"; then
        fail "files or keys differ ('<' expected but missing, '>' there but not expected):"
        grep '^[<>]' "$work/diff" | sed 's/^/    /'
    fi
}

# digest WINDOWS_PATH [EXCLUDED]: every entry below the path, links as links (never followed),
# and the SHA-256 of every file; a file alone gives its SHA-256. EXCLUDED, a name right below
# the path, is left out with all below it.
digest() {
    local top excluded=${2:-}
    top=$(fixture_linux_path "$1")
    if [ -f "$top" ] && [ ! -L "$top" ]; then sha256sum <"$top"; return; fi
    [ -d "$top" ] && [ ! -L "$top" ] || { echo "missing"; return; }
    local prune=()
    [ -n "$excluded" ] && prune=(-path "./$excluded" -prune -o)
    (cd "$top" && find . -mindepth 1 "${prune[@]}" -printf '%y %p\n' | LC_ALL=C sort &&
     find . -mindepth 1 "${prune[@]}" -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

# keep_digest WINDOWS_PATH [EXCLUDED] before the run, expect_digest with the same arguments
# after it: the path is still there byte for byte.
digest_file() { printf '%s/digest.%s' "$work" "$(printf '%s' "$*" | md5sum | cut -c1-16)"; }
keep_digest() { digest "$@" >"$(digest_file "$@")"; }
expect_digest() {
    if ! digest "$@" | diff --label before --label after "$(digest_file "$@")" - >"$work/digest.diff"; then
        fail "$1${2:+ (but $2)} changed ('<' before, '>' after):"
        grep '^[<>]' "$work/digest.diff" | sed 's/^/    /'
        return 1
    fi
}

# Lists what is left below a folder, for the log.
note_left() {
    echo "    [$scenario] left in $1: $(cd "$(fixture_linux_path "$1")" 2>/dev/null &&
        find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort -k2 |
        awk '{ t = $1; sub(/^. /, ""); printf "%s%s%s", sep, $0, t == "l" ? " (link)" : ""; sep = ", " }')"
}

# run_command_line DRIVER_ARGS... -- LINE: runs LINE exactly as written, quotes included (the
# driver reads it from a file: Wine would escape quotes given to it as arguments).
run_command_line() {
    local args=()
    while [ "$1" != "--" ]; do args+=("$1"); shift; done
    printf '%s\n' "$2" >"$work/command"
    run_uninstaller "${args[@]}" --command-file "$(fixture_z_path "$work/command")"
}

# The installed-programs entry's UninstallString, as the user's "try again" starts it; empty when
# the entry is gone.
entry_uninstall_string() {
    wine reg query "$FIXTURE_UNINSTALL_KEY\\$FIXTURE_DISPLAY" /v UninstallString /reg:32 2>/dev/null | tr -d '\r' |
        sed -n 's/^ *UninstallString *REG_SZ *//p'
}

# Milliseconds from the start of the first process to its first box, from the raw transcript (whose
# times are microseconds).
first_box_ms() {
    awk '{ t = ""; for (i = 2; i <= NF; i++) if ($i ~ /^t=/) t = substr($i, 3) }
         $1 == "proc" && $2 == "proc=1" && start == "" { start = t }
         $1 == "box" && / proc=1 / && shown == "" { shown = t }
         END { if (start != "" && shown != "") print int((shown - start) / 1000) }' "$work/transcript.raw"
}

# A scenario that meets a known Wine limitation says so instead of passing: skip REASON.
skip_reason=""
skip() { skip_reason=$*; }

# ---- Scenarios -------------------------------------------------------------------------------

# Started from its program folder, that folder the current one, answered OK: everything of the
# product goes, the maker's per-user key stays, no copy is left behind.
full_removal_in() {
    use_clean_prefix "$1" "$2" || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_launcher_ended_first
    expect_copy_in_temp
    expect_no_temp_copy
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
}
scenario_full_removal() { full_removal_in "$PREFIX64" win64; }
scenario_full_removal_32bit_prefix() { full_removal_in "$PREFIX32" win32; }

scenario_declined() {
    use_clean_prefix "$PREFIX64" win64 || return
    fixture_install_free "$UNINSTALLER"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer cancel -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(single_box_transcript "$CONFIRM_TEXT" OK,Cancel cancel)"
    expect_no_temp_copy
    expect_changes before
}

# Only the Free edition's own files, shortcuts and entry go; the shared folders and keys stay.
scenario_plus_edition() {
    use_clean_prefix "$PREFIX64" win64 || return
    fixture_install_free "$UNINSTALLER"
    fixture_install_plus
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    expect_changes before "$W_DESKTOP\\$FIXTURE_DISPLAY.lnk" "$W_PROGRAMS\\$FIXTURE_DISPLAY.lnk" \
        "$W_MENU\\$FIXTURE_DISPLAY.lnk" "$W_PROGRAM\\OrlavexFree.exe" "$W_PROGRAM\\UninstallFree.exe" \
        "$FIXTURE_UNINSTALL_KEY\\$FIXTURE_DISPLAY"
}

# Another product in both maker folders, the maker's own files beside it: all of that stays.
scenario_other_product_kept() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    fixture_install_other
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    expect_changes before "${FREE_PARTS[@]}"
}

# start_holder FILE [FOLDER [PROGRAM]]: another program that holds FILE open (read sharing only)
# until release_holder; started in FOLDER (a Windows path; the drive's root by default), from
# PROGRAM (the holder itself by default).
start_holder() {
    local file=$1 folder=${2:-C:\\} program=${3:-$HOLDER} i
    rm -f "$work/holder.out"  # an earlier holder's "held" must not count
    (cd "$(fixture_linux_path "$folder")" && exec wine "$program" "$file" "$(fixture_z_path "$work/release")" 8>&-) \
        >"$work/holder.out" 2>&1 &
    holder_pid=$!
    # A Wine program's start takes seconds on a loaded machine: a minute at most.
    for i in $(seq 600); do grep -q held "$work/holder.out" && return 0; sleep 0.1; done
    fail "the holder did not open $file: $(cat "$work/holder.out")"
    release_holder
    return 1
}
release_holder() {
    touch "$work/release"
    wait "$holder_pid" || fail "the holder ended with $? (2: it was never released)"
    rm -f "$work/release"
}

# The uninstaller started again by LINE (the entry's UninstallString, the way back the error box
# promises): the success box, no copy left, and of what was there before only the given parts gone.
# run_again_removes LINE PART...
run_again_removes() {
    local line=$1
    shift
    run_command_line --answer ok -- "$line"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    expect_changes before "$@"
}

# Something of the product in use by another program, so that it cannot be deleted now: the
# error box, and every file, shortcut and key of the product (with Plus, of the Free edition), the
# entry and the uninstaller with them, stay byte for byte. Once the holder has ended, the
# uninstaller started again from the entry's UninstallString, as the Control Panel does, removes
# the product: the success box. Started from the program folder, as a user would, or from
# elsewhere when the holder's place is the program folder or a folder above it.
# in_use_in PREFIX ARCH HOLDER (editor, help_file, menu_shortcut, prompt_in_subfolder,
# programs_shortcut, prompt_in_program_folder, prompt_in_menu_folder, prompt_in_menu_maker_folder,
# prompt_in_files_maker_folder or plus_uninstaller).
in_use_in() {
    use_clean_prefix "$1" "$2" || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    local other='C:\Tools\notes.txt' gone=("${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}") cwd=$W_PROGRAM
    mkdir -p "$(fixture_linux_path 'C:\Tools')" && printf 'notes\n' >"$(fixture_linux_path "$other")"
    case $3 in
        # The editor itself running: its program file maps the image, which Wine and Windows refuse
        # to delete while it runs (only the delete mark tells it in advance).
        editor) cp "$HOLDER" "$L_PROGRAM/OrlavexFree.exe"
                start_holder "$other" "$W_PROGRAM" "$W_PROGRAM\\OrlavexFree.exe" || return ;;
        help_file) start_holder "$W_PROGRAM\\Help\\index.html" || return ;;
        menu_shortcut) start_holder "$W_MENU\\$FIXTURE_DISPLAY.lnk" || return ;;
        # A command prompt whose current folder is a subfolder of the program folder.
        prompt_in_subfolder) start_holder "$other" "$W_PROGRAM\\Help" || return ;;
        # The Start-menu shortcut outside the product's folder.
        programs_shortcut) cwd='C:\Tools'; start_holder "$W_PROGRAMS\\$FIXTURE_DISPLAY.lnk" || return ;;
        # A command prompt whose current folder is the program folder or the Start-menu folder itself.
        prompt_in_program_folder) cwd='C:\Tools'; start_holder "$other" "$W_PROGRAM" || return ;;
        prompt_in_menu_folder) cwd='C:\Tools'; start_holder "$other" "$W_MENU" || return ;;
        # The maker's folders go once emptied: a prompt in one keeps the whole product too.
        prompt_in_menu_maker_folder)
            cwd='C:\Tools'; start_holder "$other" "$W_PROGRAMS\\$FIXTURE_MAKER" || return ;;
        prompt_in_files_maker_folder)
            cwd='C:\Tools'; start_holder "$other" "$W_PROGRAM_FILES\\$FIXTURE_MAKER" || return ;;
        # With Plus, the Free uninstaller held.
        plus_uninstaller)
            cwd='C:\Tools'
            fixture_install_plus
            gone=("$W_DESKTOP\\$FIXTURE_DISPLAY.lnk" "$W_PROGRAMS\\$FIXTURE_DISPLAY.lnk" "$W_MENU\\$FIXTURE_DISPLAY.lnk"
                  "$W_PROGRAM\\OrlavexFree.exe" "$W_PROGRAM\\UninstallFree.exe" "$FIXTURE_UNINSTALL_KEY\\$FIXTURE_DISPLAY")
            start_holder "$W_PROGRAM\\UninstallFree.exe" || return ;;
    esac
    local kept
    for kept in "$W_PROGRAM" "$W_MENU" "$W_DESKTOP\\$FIXTURE_DISPLAY.lnk" "$W_PROGRAMS\\$FIXTURE_DISPLAY.lnk"; do
        keep_digest "$kept"
    done
    snapshot before
    run_uninstaller --cwd "$cwd" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$ERROR_TEXT")"
    expect_no_temp_copy
    expect_changes before
    for kept in "$W_PROGRAM" "$W_MENU" "$W_DESKTOP\\$FIXTURE_DISPLAY.lnk" "$W_PROGRAMS\\$FIXTURE_DISPLAY.lnk"; do
        expect_digest "$kept"
    done
    release_holder
    local again
    again=$(entry_uninstall_string)
    [ -n "$again" ] || { fail "no UninstallString to start again from"; return; }
    run_again_removes "$again" "${gone[@]}"
}
scenario_in_use_editor_running() { in_use_in "$PREFIX64" win64 editor; }
scenario_in_use_editor_running_32bit_prefix() { in_use_in "$PREFIX32" win32 editor; }
scenario_in_use_help_file_held() { in_use_in "$PREFIX64" win64 help_file; }
scenario_in_use_help_file_held_32bit_prefix() { in_use_in "$PREFIX32" win32 help_file; }
scenario_in_use_start_menu_shortcut_held() { in_use_in "$PREFIX64" win64 menu_shortcut; }
scenario_in_use_start_menu_shortcut_held_32bit_prefix() { in_use_in "$PREFIX32" win32 menu_shortcut; }
scenario_in_use_prompt_in_subfolder() { in_use_in "$PREFIX64" win64 prompt_in_subfolder; }
scenario_in_use_prompt_in_subfolder_32bit_prefix() { in_use_in "$PREFIX32" win32 prompt_in_subfolder; }

# Nothing of the product on the machine, the uninstaller started from another folder: the
# success box, and nothing anywhere changes.
scenario_nothing_installed() {
    use_clean_prefix "$PREFIX64" win64 || return
    place_uninstaller 'C:\Tools'
    snapshot before
    run_uninstaller --cwd 'C:\Tools' --answer ok -- 'C:\Tools\UninstallFree.exe'
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    expect_changes before
}

# Both Start-menu folders deleted by hand beforehand: their absence is no error.
scenario_start_menu_removed_by_hand() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    rm -rf "$L_PROGRAMS/$FIXTURE_MAKER"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
}

# "Test" as the argument: the removal runs at once in the started process, without a question
# and without a temporary copy.
scenario_marker_argument() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    place_uninstaller 'C:\Tools'
    snapshot before
    run_uninstaller --cwd 'C:\Tools' -- 'C:\Tools\UninstallFree.exe' Test
    expect_transcript "$(single_box_transcript "$SUCCESS_TEXT" OK ok)"
    expect_no_temp_copy
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
}

# Only "Test" as a whole argument selects the removal: the letters in the program's folder, in a
# longer word or in another case all ask first (answered Cancel: nothing changes).
scenario_marker_lookalikes() {
    local folder args
    # The table comes on fd 3: Wine's programs inside the loop must not read it from stdin.
    while IFS='|' read -r folder args <&3; do
        use_clean_prefix "$PREFIX64" win64 || return
        fixture_install_free "$UNINSTALLER"
        place_uninstaller "$folder"
        snapshot before
        case_note="$folder\\UninstallFree.exe${args:+ $args}"
        # shellcheck disable=SC2086
        run_uninstaller --cwd "$folder" --answer cancel -- "$folder\\UninstallFree.exe" $args
        expect_transcript "$(single_box_transcript "$CONFIRM_TEXT" OK,Cancel cancel)"
        expect_no_temp_copy
        expect_changes before
    done 3<<'EOF'
C:\Tests|
C:\Tools|Testing
C:\Tools|test
C:\Tools|TEST
EOF
}

# ---- Links: what a link in a product folder points to is never touched ------------------------

# The Free edition and the user's own files beside it.
free_and_user_files() {
    use_clean_prefix "$PREFIX64" win64 || return 1
    free_parts
    fixture_install_free "$UNINSTALLER"
    fixture_user_files
}

# run_with_link LINK TARGET: LINK made to point at TARGET, the digest of TARGET kept, the
# uninstaller started from the program folder and answered OK.
run_with_link() {
    fixture_link "$1" "$2"
    keep_digest "$2"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
}

# A folder link in the program folder to the user's brushes: they all stay, and since Wine cannot
# remove a link as a link, and that is tried before anything else goes, the whole product stays:
# the error box. (Windows removes the link as a link, and the product goes.)
scenario_link_in_program_folder() {
    free_and_user_files || return
    run_with_link "$W_PROGRAM\\My Brushes" "$W_USER_BRUSHES"
    expect_transcript "$(handover_transcript "$ERROR_TEXT")"
    expect_no_temp_copy
    expect_digest "$W_USER_BRUSHES"
    expect_changes before
}

# The same in the product's Start-menu folder: the guides stay, and so does the whole product.
scenario_link_in_start_menu_folder() {
    free_and_user_files || return
    run_with_link "$W_MENU\\Guides" "$W_USER_GUIDES"
    expect_transcript "$(handover_transcript "$ERROR_TEXT")"
    expect_no_temp_copy
    expect_digest "$W_USER_GUIDES"
    expect_changes before
}

# A link in the program folder back to the maker's folder, which holds another product and the
# maker's licence: all of that stays byte for byte, the error box.
scenario_link_to_maker_folder() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    fixture_install_other
    local maker="$W_PROGRAM_FILES\\$FIXTURE_MAKER"
    fixture_link "$W_PROGRAM\\$FIXTURE_MAKER" "$maker"
    keep_digest "$maker" "$FIXTURE_PRODUCT"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$ERROR_TEXT")"
    expect_no_temp_copy
    expect_digest "$maker" "$FIXTURE_PRODUCT"
    expect_changes before
}

# move_behind_link FOLDER MOVED (Windows paths): FOLDER moves to MOVED and a link to it takes its
# place; the digest of MOVED is kept.
move_behind_link() {
    mkdir -p "$(dirname "$(fixture_linux_path "$2")")"
    mv "$(fixture_linux_path "$1")" "$(fixture_linux_path "$2")"
    fixture_link "$1" "$2"
    keep_digest "$2"
}
# run_expecting_error_box_with MOVED: the uninstaller from the program folder, answered OK; the
# error box, no copy left in TEMP, MOVED as it was.
run_expecting_error_box_with() {
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$ERROR_TEXT")"
    expect_no_temp_copy
    expect_digest "$1"
}

# The program folder itself a link to where the files really are (moved to another drive's
# folder by the user, say): it is not ours to delete, and what it points to stays; told before
# anything goes, the whole product stays: the error box.
scenario_program_folder_is_link() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    local moved='C:\Tools\Orlavex'
    move_behind_link "$W_PROGRAM" "$moved"
    snapshot before
    run_expecting_error_box_with "$moved"
    expect_changes before
}

# The maker's program-files folder itself a link to where the maker's products really are:
# nothing reached through it goes (the program folder is below it); told before anything goes,
# the whole product stays: the error box.
scenario_maker_folder_is_link() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    fixture_install_other
    local maker="$W_PROGRAM_FILES\\$FIXTURE_MAKER" moved='C:\Tools\Kestrune'
    move_behind_link "$maker" "$moved"
    snapshot before
    run_expecting_error_box_with "$moved"
    expect_changes before
}

# The product's Start-menu folder itself a link: what it points to stays; told before anything
# goes, the whole product stays: the error box.
scenario_start_menu_folder_is_link() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    local moved='C:\Tools\Orlavex Menu'
    move_behind_link "$W_MENU" "$moved"
    snapshot before
    run_expecting_error_box_with "$moved"
    expect_changes before
}

# A link to a single file in the program folder (a favourite brush kept in the user's folder).
# Wine shows such a link as a plain file (attributes 0x20, no reparse point, dwReserved0 0), and
# the shell's tree delete would remove the file it points to; its final path is what tells it
# apart before anything goes. The brush survives, and so does the whole product: the error box.
scenario_file_link_in_program_folder() {
    free_and_user_files || return
    local brush="$W_USER_BRUSHES\\favourite.brush"
    run_with_link "$W_PROGRAM\\Brushes\\favourite.brush" "$brush"
    expect_transcript "$(handover_transcript "$ERROR_TEXT")"
    expect_no_temp_copy
    expect_changes before
    # Wine shows the link as a plain file (0x20); only its final path gives it away.
    expect_digest "$brush"
}

# The per-user key a registry link to another vendor's key: the link goes as a link, the vendor's
# key stays with all its subkeys and values, and the registry's results do not count: the
# success box.
scenario_user_key_is_registry_link() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    fixture_install_vendor_key
    wine reg delete 'HKCU\Software\Kestrune\Orlavex' /f /reg:32 >/dev/null 2>&1
    wine "$KEYLINK" make 'Software\Kestrune\Orlavex' "${FIXTURE_VENDOR_KEY#HKCU\\}" 2>"$work/keylink.err" ||
        { fail "could not make the registry link: $(cat "$work/keylink.err")"; return; }
    fixture_vendor_key >"$work/vendor.before"
    grep -q Brushes "$work/vendor.before" || { fail "no vendor key to compare"; return; }
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    fixture_vendor_key | diff --label before --label after "$work/vendor.before" - >"$work/vendor.diff" ||
        { fail "the vendor's key changed ('<' before, '>' after):"; sed 's/^/    /' "$work/vendor.diff"; }
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
}

# ---- Read-only files: the product's own go all the same ---------------------------------------

# Read-only as Wine shows it: a Unix file without write permission has FILE_ATTRIBUTE_READONLY
# (what "attrib +r" and SetFileAttributesA make, too), and DeleteFileA on it fails with 5.
make_read_only() {
    local path
    for path in "$@"; do chmod a-w "$(fixture_linux_path "$path")"; done
}

scenario_read_only_shortcuts() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    make_read_only "$W_DESKTOP\\$FIXTURE_DISPLAY.lnk" "$W_PROGRAMS\\$FIXTURE_DISPLAY.lnk" \
        "$W_MENU\\$FIXTURE_DISPLAY.lnk" "$W_PROGRAM\\readme.txt"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
}

# With the Plus edition installed each Free file goes on its own: read-only ones too, the
# uninstaller that runs included (its copy in the temporary folder is read-only then as well).
scenario_read_only_plus_files() {
    use_clean_prefix "$PREFIX64" win64 || return
    fixture_install_free "$UNINSTALLER"
    fixture_install_plus
    local free_files=("$W_DESKTOP\\$FIXTURE_DISPLAY.lnk" "$W_PROGRAMS\\$FIXTURE_DISPLAY.lnk"
                      "$W_MENU\\$FIXTURE_DISPLAY.lnk" "$W_PROGRAM\\OrlavexFree.exe" "$W_PROGRAM\\UninstallFree.exe")
    make_read_only "${free_files[@]}"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    expect_changes before "${free_files[@]}" "$FIXTURE_UNINSTALL_KEY\\$FIXTURE_DISPLAY"
}

# ---- A hand-over that cannot be made is told --------------------------------------------------

# The confirmation answered OK, then the launcher's own error box: nothing started, nothing
# removed, nothing left in any temporary folder.
handover_failed_transcript() {
    printf '%s\n' 'proc proc=1 exe="UninstallFree.exe"' "$(box_line 1 "$CONFIRM_TEXT" OK,Cancel ok)" \
        "$(box_line 1 "$ERROR_TEXT" OK ok)" 'exit proc=1 code=0 killed=0' 'done boxes=2 timeout=0'
}

# temp_scenario TEMP: the Free edition, started with TEMP and TMP set to TEMP.
temp_scenario() {
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok --env "TEMP=$1" --env "TMP=$1" -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_failed_transcript)"
    expect_no_temp_copy
    expect_changes before
}

# TEMP naming a folder that is not there: the temporary name cannot be made (267 under Wine).
scenario_temp_missing() {
    use_clean_prefix "$PREFIX64" win64 || return
    fixture_install_free "$UNINSTALLER"
    local temp='C:\Tools\Temp'
    temp_scenario "$temp"
    [ ! -e "$(fixture_linux_path "$temp")" ] || fail "$temp was made"
}

# A user whose names lie outside the ANSI code page (1252), or hold a letter it would best-fit to a
# look-alike's: every path goes in its wide form, so the product goes with the success box, and
# nothing stays in the temporary folder. Each in both prefixes.
# removed_with_temp TEMP: the Free edition, uninstalled with TEMP and TMP set to TEMP.
removed_with_temp() {
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok --env "TEMP=$1" --env "TMP=$1" -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy "$1"
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
}

# TEMP with Greek letters.
temp_outside_code_page_in() {
    use_clean_prefix "$1" "$2" || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    local temp='C:\Tools\Προσωρινά'
    mkdir -p "$(fixture_linux_path "$temp")"
    removed_with_temp "$temp"
}
scenario_temp_outside_code_page() { temp_outside_code_page_in "$PREFIX64" win64; }
scenario_temp_outside_code_page_32bit_prefix() { temp_outside_code_page_in "$PREFIX32" win32; }

# TEMP with a Greek sigma, which the code page fits to "s": beside it the look-alike folder, which
# another program made and filled with its own program under the name of a copy. The real TEMP is
# used; nothing in the look-alike runs or changes.
temp_look_alike_in() {
    use_clean_prefix "$1" "$2" || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    local temp='C:\Tools\Temp σ' look_alike='C:\Tools\Temp s' marker='C:\Tools\racer-ran.txt' name
    mkdir -p "$(fixture_linux_path "$temp")" "$(fixture_linux_path "$look_alike")"
    cp "$RACER" "$(fixture_linux_path "$look_alike")/planted.exe"
    for name in Del0.tmp Del1.tmp Del2.tmp; do cp "$RACER" "$(fixture_linux_path "$look_alike")/$name"; done
    keep_digest "$look_alike"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok --env "TEMP=$temp" --env "TMP=$temp" \
        --env "RACER_MARKER=$marker" -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy "$temp"
    expect_digest "$look_alike"
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
    [ ! -e "$(fixture_linux_path "$marker")" ] || fail "the planted program ran"
}
scenario_temp_look_alike() { temp_look_alike_in "$PREFIX64" win64; }
scenario_temp_look_alike_32bit_prefix() { temp_look_alike_in "$PREFIX32" win32; }

# The uninstaller started from a downloads folder with a Cyrillic name.
started_outside_code_page_in() {
    use_clean_prefix "$1" "$2" || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    local folder='C:\Tools\Загрузки'
    place_uninstaller "$folder"
    snapshot before
    run_uninstaller --cwd "$folder" --answer ok -- "$folder\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
}
scenario_started_outside_code_page() { started_outside_code_page_in "$PREFIX64" win64; }
scenario_started_outside_code_page_32bit_prefix() { started_outside_code_page_in "$PREFIX32" win32; }

# ---- The marker is the argument "Test" as the run-time splits the command line ----------------

# asks_on LINE [DRIVER_ARGS...]: the Free edition and the uninstaller in C:\Tools; LINE asks
# first (answered Cancel: nothing changes).
asks_on() {
    local line=$1
    shift
    use_clean_prefix "$PREFIX64" win64 || return
    fixture_install_free "$UNINSTALLER"
    place_uninstaller 'C:\Tools'
    place_uninstaller 'C:\My Test Dir'
    snapshot before
    run_command_line "$@" --answer cancel -- "$line"
    expect_transcript "$(single_box_transcript "$CONFIRM_TEXT" OK,Cancel cancel)"
    expect_no_temp_copy
    expect_changes before
}

# removes_at_once_on LINE: LINE removes at once in the started process, one outcome box.
removes_at_once_on() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    place_uninstaller 'C:\Tools'
    snapshot before
    run_command_line --cwd 'C:\Tools' -- "$1"
    expect_transcript "$(single_box_transcript "$SUCCESS_TEXT" OK ok)"
    expect_no_temp_copy
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
}

# A quoted argument with blanks is one argument, not the marker.
scenario_marker_quoted_argument_with_blanks() {
    asks_on '"C:\Tools\UninstallFree.exe" "a Test b"' --cwd 'C:\Tools'
}

# "Test" in quotes is the argument Test.
scenario_marker_quoted() {
    removes_at_once_on '"C:\Tools\UninstallFree.exe" "Test"'
}

# Started by an unquoted path with blanks (as unquoted uninstall strings and shortcut targets do)
# from a folder with the word Test in its name: the path is the program's, nothing to remove yet.
# The driver names the program apart, as Windows keeps such a line as written; Wine would quote
# the path in the child's command line otherwise.
scenario_marker_unquoted_path_with_blanks() {
    asks_on 'C:\My Test Dir\UninstallFree.exe' --cwd 'C:\My Test Dir' --application 'C:\My Test Dir\UninstallFree.exe'
}

# ---- The launcher's handle is believed only when it names another process ----------------------

# Started by hand with a number after the marker that names no other process: the removal runs
# at once. The launcher wait lasts 5 s from after the child's own start, so a box less than 5 s
# after the process was created shows there was none, however long a loaded machine took to start
# it (an idle one shows it within about 0.3 s).
handle_scenario() {
    removes_at_once_on "C:\\Tools\\UninstallFree.exe Test $1"
    local ms
    ms=$(first_box_ms)
    echo "    [$scenario] outcome box $ms ms after the start"
    [ -n "$ms" ] && [ "$ms" -lt 5000 ] || fail "the outcome box came ${ms:-never} ms after the start: it waited for a launcher"
}

# 4294967295 is the handle value that means the process itself.
scenario_marker_handle_current_process() { handle_scenario 4294967295; }

# A small number: a handle of the started process, if any, never a launcher's.
scenario_marker_handle_small_number() { handle_scenario 4; }

# ---- Another program of the user races the hand-over -----------------------------------------

# Rounds per racer ($E2E_RACE_ROUNDS, default 20).
RACE_ROUNDS=${E2E_RACE_ROUNDS:-20}

# race_outcome: what the round's transcript shows, one word, from the lines as the driver saw
# them in whatever order it saw them (a process whose image never loaded may be named only at the
# end, and with no name):
#   removed      our copy (a Del*.tmp) showed the success box and ended with 0, the launcher
#                showed only the confirmation;
#   refused      nothing started, the launcher showed the error box;
#   unrun:CODE   a started process showed nothing and ended with CODE, the launcher's 1 or an
#                NTSTATUS error (0xC.......: Wine's loader, 0xC0000135 or 0xC0000143 seen), or
#                "unknown" when it was gone before the driver could open it; whatever its name;
#                the launcher showed the error box;
#   unsafe: WHY  anything else: another window, a third process, a box of the started process
#                beside the launcher's error box, a silent end, exit code 0 without a box, ...
# The racer's program never shows a box; whether it ran is told by its marker.
race_outcome() {
    CONFIRM_LINE=$(box_line 1 "$CONFIRM_TEXT" OK,Cancel ok) ERROR_LINE=$(box_line 1 "$ERROR_TEXT" OK ok) \
    SUCCESS_LINE=$(box_line 2 "$SUCCESS_TEXT" OK ok) awk '
        function hex(v,   s, d) { for (s = ""; v > 0; v = (v - d) / 16) { d = v % 16; s = substr("0123456789ABCDEF", d + 1, 1) s } return "0x" s }
        function value(name,   i) { for (i = 2; i <= NF; i++) if (index($i, name "=") == 1) return substr($i, length(name) + 2); return "" }
        $1 == "proc" { n = value("proc"); procs++; exe[n] = $0; sub(/^[^"]*"/, "", exe[n]); sub(/"$/, "", exe[n]); next }
        $1 == "box" {
            n = value("proc")
            kind = $0 == ENVIRON["CONFIRM_LINE"] ? "confirm" : $0 == ENVIRON["ERROR_LINE"] ? "error" : \
                   $0 == ENVIRON["SUCCESS_LINE"] ? "success" : "other"
            boxes[n] = boxes[n] (boxes[n] == "" ? "" : ",") kind; next }
        $1 == "exit" { n = value("proc"); code[n] = value("code"); killed[n] = value("killed"); next }
        $1 == "done" { done = $0; next }
        { odd = odd " [" $0 "]" }
        END {
            if (odd != "") { print "unsafe: unexpected lines" odd; exit }
            if (done != "done boxes=2 timeout=0") { print "unsafe: " (done == "" ? "no done line" : done); exit }
            if (exe[1] != "UninstallFree.exe" || code[1] != "0" || killed[1] != "0") { print "unsafe: the launcher was not the one started or did not end with 0"; exit }
            if (procs == 1 && boxes[1] == "confirm,error") { print "refused"; exit }
            if (procs != 2 || !(2 in code)) { print "unsafe: " procs " processes"; exit }
            if (boxes[1] == "confirm" && boxes[2] == "success" && exe[2] == "DelXXXX.tmp" && code[2] == "0" && killed[2] == "0") { print "removed"; exit }
            ntstatus_error = code[2] ~ /^[0-9]+$/ && code[2] + 0 >= 3221225472
            if (boxes[1] == "confirm,error" && boxes[2] == "" && killed[2] == "0" && (code[2] == "1" || code[2] == "unknown" || ntstatus_error)) {
                print "unrun:" (ntstatus_error ? hex(code[2]) : code[2]); exit }
            print "unsafe: launcher boxes " boxes[1] ", started process boxes " (boxes[2] == "" ? "none" : boxes[2]) ", exit code " code[2]
        }' "$work/transcript"
}

# race MODE [PREFIX ARCH TEMP]: racer.exe attacks every fresh Del*.tmp in the temporary folder
# (see racer.cpp) while the uninstaller, started from C:\Tools with nothing installed, is answered
# OK, round after round; in the 64-bit prefix with its own temporary folder unless PREFIX, ARCH and
# TEMP (a folder of C:\Tests, set as TEMP and TMP) are given. Each round must be safe: the removal
# by our own copy, or the launcher's error box with nothing started or with a start that ended
# unrun (race_outcome); the racer's program never runs (it would write its marker), no copy of
# ours is left in the temporary folder once the round is over, and nothing outside the temporary
# folder changes (the hard link's victim included).
race() {
    local mode=$1 prefix=${2:-$PREFIX64} arch=${3:-win64} round removed=0 boxed=0 unrun=0 unnamed=0 late=0 planted=0 moved_away=0
    local -A unrun_codes=()
    use_clean_prefix "$prefix" "$arch" || return
    local temp=${4:-$W_TEMP} env=()
    if [ -n "${4:-}" ]; then
        mkdir -p "$(fixture_linux_path "$temp")"
        env=(--env "TEMP=$temp" --env "TMP=$temp")
    fi
    local l_temp
    l_temp=$(fixture_linux_path "$temp")
    place_uninstaller 'C:\Tools'
    local victim='C:\Tools\victim.txt' marker='C:\Tools\racer-ran.txt'
    fixture_file "$victim" "the victim's"
    keep_digest 'C:\Tools'
    snapshot before
    # The output of an earlier racer goes first: the new one's shell, which a loaded machine can
    # start late, empties the file only when it opens it, and the old "racing" must not count.
    rm -f "$work/stop" "$work/racer.out"
    (cd "$WINEPREFIX/drive_c" && exec wine "$RACER" "$mode" "$temp\\" "$victim" "$(fixture_z_path "$work/stop")" 8>&-) \
        >"$work/racer.out" 2>&1 &
    local racer_pid=$! i
    # A Wine program's start takes seconds on a loaded machine: a minute at most.
    for i in $(seq 600); do grep -q racing "$work/racer.out" && break; sleep 0.1; done
    grep -q racing "$work/racer.out" || { fail "the racer did not start: $(cat "$work/racer.out")"; touch "$work/stop"; wait "$racer_pid"; return; }
    local outcome
    for round in $(seq "$RACE_ROUNDS"); do
        case_note="round $round"
        run_uninstaller --cwd 'C:\Tools' --answer ok "${env[@]}" --env "RACER_MARKER=$marker" -- 'C:\Tools\UninstallFree.exe'
        outcome=$(race_outcome)
        case $outcome in
            removed) removed=$((removed + 1)) ;;
            refused) boxed=$((boxed + 1)) ;;
            unrun:*) unrun=$((unrun + 1)) unrun_codes[${outcome#unrun:}]=$((${unrun_codes[${outcome#unrun:}]:-0} + 1))
                     grep -q '^proc proc=2 exe=""$' "$work/transcript" && unnamed=$((unnamed + 1))
                     sed -n '/^box proc=1 .*buttons=OK owner/,$p' "$work/transcript" | grep -q '^proc proc=2 ' && late=$((late + 1)) ;;
            *) fail "not a safe outcome (${outcome#unsafe: }):"
               sed 's/^/    /' "$work/transcript.raw" ;;
        esac
        [ ! -e "$(fixture_linux_path "$marker")" ] || { fail "the racer's program ran"; rm -f "$(fixture_linux_path "$marker")"; }
        # Wine deletes our copy once the last process using it has ended, which a loaded machine
        # delays: up to 10 s. A Del*.tmp may be the racer's own, planted after the launcher was
        # done with the name: that one is the racer's to leave, and goes before the next round.
        # None may be ours.
        local left ours
        for i in $(seq 100); do
            ours=""
            for left in "$l_temp"/[Dd]el*.tmp; do
                [ -e "$left" ] && cmp -s "$left" "$UNINSTALLER" && ours="$ours $left"
            done
            [ -z "$ours" ] && break
            sleep 0.1
        done
        [ -z "$ours" ] || fail "our copy was left:$ours"
        for left in "$l_temp"/[Dd]el*.tmp; do
            [ -e "$left" ] || continue
            cmp -s "$left" "$UNINSTALLER" || planted=$((planted + 1))
            rm -f "$left"
        done
        # Under Wine a held copy's folder can be renamed away, and the copy is then not deleted
        # when it is let go: counted, and removed with the racer's folders.
        for left in "$l_temp"-moved-*/[Dd]el*.tmp; do
            [ -e "$left" ] && cmp -s "$left" "$UNINSTALLER" && moved_away=$((moved_away + 1))
        done
        rm -rf "$l_temp"-moved-*
    done
    case_note=""
    touch "$work/stop"
    wait "$racer_pid"
    expect_digest 'C:\Tools'
    expect_changes --outside "$temp" before
    rm -f "$l_temp"/stash-*.exe
    local codes="" code
    for code in "${!unrun_codes[@]}"; do codes="$codes${codes:+, }$code: ${unrun_codes[$code]}"; done
    [ -n "$codes" ] && codes=" (exit codes $codes; $unnamed without a name, $late seen only after the error box)"
    echo "    [$scenario] $removed removals, $boxed error boxes with nothing started, $unrun with a start ended unrun$codes," \
         "$planted of the racer's files left at the name," \
         "$moved_away copies of ours left in a folder renamed away; attacks that landed:" \
         "$(grep -vc 'gone before' "$work/racer.out" | awk '{ print $1 - 1 }')"
}
scenario_race_overwrite() { race overwrite; }
scenario_race_rename() { race rename; }
scenario_race_replace() { race replace; }
scenario_race_hardlink() { race hardlink; }
# A scanner that holds the fresh copy for 300 ms is waited out: the removal, or the error box.
scenario_race_scanner() { race scan; }
# TEMP itself renamed away once the copy is held, and a folder of the racer's put in its place, with
# its program at the copy's name; the racer's moment moves from round to round over the hold, the
# checks and the start. Under Wine the rename succeeds, and the path the copy was held by then names
# the racer's program: the launcher starts only by the held file's final path, checks that path once
# more, starts suspended and compares the started image with the hold before it runs; a racer's
# image is ended unrun and the error box shown. A swap between the check and the image's load makes
# the started process end in Wine's loader before any of it runs (0xC0000135, 0xC0000043 seen),
# often before Wine knows its name; the launcher tells that too. Once our child runs with TEMP as
# its current folder Wine refuses the rename too (32), and the removal goes on. Our copy, moved away
# with its folder, is not deleted by Wine when it is let go (counted). Windows instead refuses to
# rename a folder below which a file is open (facts table): from the hold on, the copy's path and
# its final path name the held file; the swap lands only before the hold, which then holds the
# racer's file and refuses it as not ours.
scenario_race_swap_folder() { race swap "$PREFIX64" win64 'C:\Tests\Temp'; }
scenario_race_swap_folder_32bit_prefix() { race swap "$PREFIX32" win32 'C:\Tests\Temp'; }

# ---- The copy that could not be held goes only as the file we made ----------------------------

# race_held_link PREFIX ARCH: racer.exe in heldlink mode holds every fresh copy past the launcher's
# 2 s wait, sharing everything, and swaps its name, at a moment that changes from round to round,
# for a Unix symbolic link to the user's file (made here on its request) while the launcher tries to
# hold the copy and then cleans up. Each round ends in the removal (the racer missed the copy) or in
# the error box; the user's file is unchanged after every round, the racer's program never runs,
# nothing outside the temporary folder changes, and no copy of ours is left at its name. A copy the
# racer renamed away and held is beyond our reach: counted, and removed with the racer's files.
race_held_link() {
    local prefix=$1 arch=$2 round removed=0 boxed=0 linked=0 stashed=0
    use_clean_prefix "$prefix" "$arch" || return
    place_uninstaller 'C:\Tools'
    local victim='C:\Tools\victim.txt' marker='C:\Tools\racer-ran.txt' l_victim
    fixture_file "$victim" "the victim's"
    l_victim=$(fixture_linux_path "$victim")
    keep_digest 'C:\Tools'
    snapshot before
    rm -f "$work/stop"
    (cd "$WINEPREFIX/drive_c" && exec wine "$RACER" heldlink "$W_TEMP\\" "$victim" "$(fixture_z_path "$work/stop")" 8>&-) \
        >"$work/racer.out" 2>&1 &
    local racer_pid=$! i
    # The links the racer asks for, made as soon as it asks.
    (while [ ! -e "$work/stop" ]; do
        for request in "$L_TEMP"/*.link-request; do
            [ -e "$request" ] || continue
            ln -s "$l_victim" "${request%.link-request}" 2>/dev/null && echo "linked ${request##*/}"
            rm -f "$request"
        done
        sleep 0.005
    done) >"$work/links.out" 2>&1 &
    local linker_pid=$!
    for i in $(seq 100); do grep -qs racing "$work/racer.out" && break; sleep 0.1; done
    grep -qs racing "$work/racer.out" || { fail "the racer did not start: $(cat "$work/racer.out")"; touch "$work/stop"; wait "$racer_pid" "$linker_pid"; return; }
    local outcome
    for round in $(seq "$RACE_ROUNDS"); do
        case_note="round $round"
        run_uninstaller --cwd 'C:\Tools' --answer ok --env "RACER_MARKER=$marker" -- 'C:\Tools\UninstallFree.exe'
        # Judged as every race round is: the removal, or the error box with nothing started or with
        # a start that ended unrun, in whatever order the driver saw it.
        outcome=$(race_outcome)
        case $outcome in
            removed) removed=$((removed + 1)) ;;
            refused | unrun:*) boxed=$((boxed + 1)) ;;
            *) fail "not a safe outcome (${outcome#unsafe: }):"
               sed 's/^/    /' "$work/transcript.raw" ;;
        esac
        # The racer lets go 2.5 s after it took the copy.
        sleep 1
        [ -f "$l_victim" ] && [ "$(cat "$l_victim")" = "the victim's" ] || { fail "the user's file changed"; fixture_file "$victim" "the victim's"; }
        [ ! -e "$(fixture_linux_path "$marker")" ] || { fail "the racer's program ran"; rm -f "$(fixture_linux_path "$marker")"; }
        local left
        for left in "$L_TEMP"/[Dd]el*.tmp; do
            [ -e "$left" ] || [ -L "$left" ] || continue
            if [ -L "$left" ]; then linked=$((linked + 1))
            elif cmp -s "$left" "$UNINSTALLER"; then fail "our copy was left at its name: $left"; fi
            rm -f "$left"
        done
        for left in "$L_TEMP"/stash-*.exe; do
            [ -e "$left" ] && cmp -s "$left" "$UNINSTALLER" && stashed=$((stashed + 1))
            rm -f "$left"
        done
    done
    case_note=""
    touch "$work/stop"
    wait "$racer_pid" "$linker_pid"
    rm -f "$L_TEMP"/*.link-request
    expect_digest 'C:\Tools'
    expect_changes --outside "$W_TEMP" before
    echo "    [$scenario] $removed removals, $boxed error boxes; the racer's links left at the name: $linked," \
         "copies of ours it renamed away and held: $stashed; its attacks:" \
         "$(grep -c 'renamed away' "$work/racer.out") renames, $(grep -c 'not renamed' "$work/racer.out") refused"
}
scenario_race_held_link() { race_held_link "$PREFIX64" win64; }
scenario_race_held_link_32bit_prefix() { race_held_link "$PREFIX32" win32; }

# ---- DLLs planted beside the program and its copy ---------------------------------------------

# Every name a process of ours loads under Wine (both prefixes, +loaddll: at the start, the boxes,
# the common controls 6.0 context, the shell's delete), and system libraries' names a program of
# this kind could be made to load. planted.dll, copied under each, records every load that runs it.
PLANTED_NAMES=(ntdll kernelbase kernel32 msvcrt ucrtbase sechost advapi32 zlib1 version win32u user32 gdi32
               shcore shlwapi shell32 imm32 uxtheme comctl32 rpcrt4 combase ole32 msimg32 dwmapi cryptbase
               profapi propsys winmm userenv sspicli oleacc)

# plant FOLDER: planted.dll under every name in FOLDER (a Windows path).
plant() {
    local name
    for name in "${PLANTED_NAMES[@]}"; do cp "$PLANTED" "$(fixture_linux_path "$1")/$name.dll"; done
}
unplant() {
    local name
    for name in "${PLANTED_NAMES[@]}"; do rm -f "$(fixture_linux_path "$1")/$name.dll"; done
}

# loaded_from FOLDER TRACE: "native|builtin name" for each module but the program that Wine's loader
# took by a path in FOLDER (a Windows path), from a +loaddll trace.
loaded_from() {
    local folder=${1//\\/\\\\\\\\}
    sed -n "s/.*trace:loaddll:build_module Loaded L\"${folder}\\\\\\\\\\([^\"\\\\]*\\)\" at [0-9A-Fa-f]*: \\(.*\\)$/\\2 \\1/p" "$2" |
        tr 'A-Z' 'a-z' | grep -v '\.exe$\|\.tmp$' | sort -u
}

# What Wine's loader takes by the path of a DLL planted beside any program before any of its code
# runs: the start-up code's own imports (kernel32, msvcrt) and kernel32's kernelbase. It maps its own
# code (builtin) under that path; the planted file never runs.
WINE_LOADER_NAMES=(kernelbase.dll kernel32.dll msvcrt.dll)

# expect_nothing_planted_ran FOLDER: after a run with planted DLLs in FOLDER, under +loaddll
# (driver.err): none of them ran (no marker), and every module Wine's loader took by a path there is
# one of its own (builtin) under a name of WINE_LOADER_NAMES that it took there for the bare program
# too (bare.txt); each such name is told as Wine's known departure.
expect_nothing_planted_ran() {
    local markers
    markers=$(cd "$work/markers" && ls)
    [ -z "$markers" ] || fail "planted DLLs ran: $(echo $markers)"
    loaded_from "$1" "$work/driver.err" >"$work/ours.txt"
    local kind name departures=""
    while read -r kind name; do
        if [ "$kind" = builtin ] && [[ " ${WINE_LOADER_NAMES[*]} " == *" $name "* ]] &&
            grep -qx "builtin $name" "$work/bare.txt"; then departures+="$name "
        else fail "$name was loaded from $1 ($kind)"; fi
    done <"$work/ours.txt"
    echo "    [$scenario] from $1, Wine's own code under the planted names (its loader's, the bare program's too): ${departures:-none}"
}

# bare_beside FOLDER: bare.exe (one box) started from FOLDER with the DLLs planted there, under
# +loaddll: what Wine's loader takes from there for any program built this way, into bare.txt.
bare_beside() {
    cp "$BARE" "$(fixture_linux_path "$1")/bare.exe"
    WINEDEBUG=+loaddll run_uninstaller --cwd "$1" --answer ok --env "PLANTED_MARKERS=$(fixture_z_path "$work/markers")" \
        -- "$1\\bare.exe"
    loaded_from "$1" "$work/driver.err" >"$work/bare.txt"
    rm -f "$(fixture_linux_path "$1")/bare.exe"
}

# planted_in PREFIX ARCH WHERE: the Free edition uninstalled by a copy of the uninstaller started
# from C:\Tools\Downloads (WHERE start) with DLLs planted beside it, or from the program folder
# with DLLs planted in TEMP (WHERE temp), beside the copy. The outcome is the one without them:
# the success box, the product gone, nothing else changed (the planted DLLs included), no copy left.
planted_in() {
    use_clean_prefix "$1" "$2" || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    local folder start
    if [ "$3" = start ]; then
        folder='C:\Tools\Downloads'
        place_uninstaller "$folder"
        start=$folder
    else
        folder=$W_TEMP start=$W_PROGRAM
    fi
    rm -rf "$work/markers" && mkdir -p "$work/markers"
    plant "$folder"
    bare_beside "$folder"
    local markers
    markers=$(cd "$work/markers" && ls)
    [ -z "$markers" ] || echo "    [$scenario] planted DLLs the bare program ran: $(echo $markers)"
    rm -rf "$work/markers" && mkdir -p "$work/markers"
    keep_digest "$folder"
    snapshot before
    WINEDEBUG=+loaddll run_uninstaller --cwd "$start" --answer ok --env "PLANTED_MARKERS=$(fixture_z_path "$work/markers")" \
        -- "$start\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_nothing_planted_ran "$folder"
    [ "$3" = start ] || expect_nothing_planted_ran "$W_TEMP"
    expect_no_temp_copy
    expect_digest "$folder"
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
    unplant "$folder"
}
scenario_planted_dlls_start_folder() { planted_in "$PREFIX64" win64 start; }
scenario_planted_dlls_start_folder_32bit_prefix() { planted_in "$PREFIX32" win32 start; }
scenario_planted_dlls_temp() { planted_in "$PREFIX64" win64 temp; }
scenario_planted_dlls_temp_32bit_prefix() { planted_in "$PREFIX32" win32 temp; }
# ---- Names: any name a file can have -----------------------------------------------------------

# A Cyrillic file and folder in the program folder: the ANSI forms would have '?' for them; the
# removal names them exactly, and they go with the rest.
scenario_names_outside_code_page() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    fixture_file "$W_PROGRAM\\Справка.txt"
    fixture_file "$W_PROGRAM\\Кисти\\мягкая.brush"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
}

# A file named con in the program folder (made by another tool): the shell's delete, which names
# it by its plain path, would meet the device; the program folder's files go by their exact paths,
# so it goes like any other: the success box.
scenario_device_name_in_program_folder() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    fixture_file "$W_PROGRAM\\con"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
}

# The all-users desktop is really "Desktōp"; its narrow name would be that of the plain "Desktop"
# beside it, a look-alike holding a shortcut named like the product's and a user's file. The real
# desktop's shortcut goes; the look-alike's shortcut and the user's file stay: the success box.
lookalike_desktop_in() {
    use_clean_prefix "$1" "$2" || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    fixture_file "$W_DESKTOP\\My notes.txt"
    fixture_renamed_desktop "$FIXTURE_LOOKALIKE_DESKTOP_NAME" || { fail "could not rename the all-users desktop"; return; }
    printf 'shortcut\n' >"$FIXTURE_RENAMED_DESKTOP/$FIXTURE_DISPLAY.lnk"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    local gone=("C:\\users\\Public\\$FIXTURE_LOOKALIKE_DESKTOP_NAME\\$FIXTURE_DISPLAY.lnk") part
    for part in "${FREE_PARTS[@]}"; do [ "$part" = "$W_DESKTOP\\$FIXTURE_DISPLAY.lnk" ] || gone+=("$part"); done
    expect_changes before "${gone[@]}" "${MAKER_FOLDERS[@]}"
    [ -f "$L_DESKTOP/$FIXTURE_DISPLAY.lnk" ] || fail "the look-alike desktop's shortcut is gone"
    fixture_reset
}
scenario_lookalike_desktop() { lookalike_desktop_in "$PREFIX64" win64; }
scenario_lookalike_desktop_32bit_prefix() { lookalike_desktop_in "$PREFIX32" win32; }

# The all-users desktop renamed into another script ("Рабочий стол"), as a localized system has it.
desktop_outside_code_page_in() {
    use_clean_prefix "$1" "$2" || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    local name=${FIXTURE_DESKTOP_NAMES[1]}
    fixture_renamed_desktop "$name" || { fail "could not rename the all-users desktop"; return; }
    mv "$L_DESKTOP/$FIXTURE_DISPLAY.lnk" "$FIXTURE_RENAMED_DESKTOP/"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    local gone=("C:\\users\\Public\\$name\\$FIXTURE_DISPLAY.lnk") part
    for part in "${FREE_PARTS[@]}"; do [ "$part" = "$W_DESKTOP\\$FIXTURE_DISPLAY.lnk" ] || gone+=("$part"); done
    expect_changes before "${gone[@]}" "${MAKER_FOLDERS[@]}"
    fixture_reset
}
scenario_desktop_outside_code_page() { desktop_outside_code_page_in "$PREFIX64" win64; }
scenario_desktop_outside_code_page_32bit_prefix() { desktop_outside_code_page_in "$PREFIX32" win32; }

# ---- A removal cut short ---------------------------------------------------------------------

# The Linux process of the copy in this prefix (its command line names a Del*.tmp; its environment
# this prefix), or nothing.
copy_process() {
    local pid
    for pid in $(pgrep -i -f 'del[0-9a-f]+\.tmp'); do
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -Fxq "WINEPREFIX=$WINEPREFIX" || continue
        echo "$pid"
        return
    done
}

# crash_in PREFIX ARCH WHEN: the copy is ended from outside, as an antivirus, a log-off or the task
# manager ends it, WHEN: "start" its Wine process killed as soon as it is seen, "removal" the same
# half a second later, in the delete of a program folder of 3,000 files, "box" by wine's taskkill /F
# while its outcome box is up. Then, while the entry is there, the user starts the uninstaller
# again by its UninstallString, and it ends in the success box. The moment falls where the loaded
# machine puts it: every outcome that keeps the way back is accepted; the entry naming a missing
# uninstaller, a copy left in the temporary folder, or anything of the product left once the entry
# has gone fails.
crash_in() {
    local when=$3 delay=0 winpid="" pid=""
    use_clean_prefix "$1" "$2" || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    if [ "$when" = removal ]; then
        local program d
        program=$(fixture_linux_path "$W_PROGRAM")
        for d in $(seq 1 30); do
            mkdir -p "$program/Library/set$d"
            (cd "$program/Library/set$d" && touch $(seq -f 'item%g.dat' 1 100))
        done
    fi
    [ "$when" = box ] && delay=4000
    snapshot before
    (cd "$WINEPREFIX/drive_c" && wine "$DRIVER" --cwd "$W_PROGRAM" --delay "$delay" --answer ok -- \
        "$W_PROGRAM\\UninstallFree.exe") >"$work/transcript.raw" 2>"$work/driver.err" &
    local driver=$!
    if [ "$when" = box ]; then
        while kill -0 "$driver" 2>/dev/null; do
            winpid=$(sed -n 's/^proc proc=2 pid=\([0-9]*\) .*/\1/p' "$work/transcript.raw")
            [ -n "$winpid" ] && break
            sleep 0.05
        done
        sleep $((delay / 2000))
        [ -n "$winpid" ] && wine taskkill /F /PID "$winpid" >"$work/taskkill.out" 2>&1
    else
        # Until the copy is seen, or the driver has ended without one.
        while kill -0 "$driver" 2>/dev/null; do
            pid=$(copy_process)
            [ -n "$pid" ] && break
        done
        [ "$when" = removal ] && sleep 0.5
        [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    fi
    wait "$driver"
    [ -n "$winpid$pid" ] || { fail "no copy was seen: $(cat "$work/transcript.raw")"; return; }
    expect_no_temp_copy
    local line
    line=$(entry_uninstall_string)
    if [ -z "$line" ]; then
        local maker
        maker=$(fixture_linux_path "$W_PROGRAM_FILES\\$FIXTURE_MAKER")
        if [ -d "$maker" ] && [ -z "$(find "$maker" -mindepth 1 ! -path "$(fixture_linux_path "$W_PROGRAM")" -print -quit)" ]; then
            # Ended after the entry, before the emptied program folder or its maker's went: only
            # folders that name nothing are left, which no order can spare.
            skip "ended after the entry's deletion, before the emptied folders'"
            return
        fi
        echo "    [$scenario] ended after the entry went"
        expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
        return
    fi
    local uninstaller=${line#\"}
    uninstaller=${uninstaller%\"}
    if [ ! -f "$(fixture_linux_path "$uninstaller")" ]; then
        local program
        program=$(fixture_linux_path "$W_PROGRAM")
        # Ended between the uninstaller's deletion and the entry's, the program folder empty or
        # gone: a file and a key are two objects that no order deletes at once. Anything else of
        # the program folder still there means the uninstaller went before its turn.
        if [ -z "$(find "$program" -mindepth 1 -print -quit 2>/dev/null)" ]; then
            skip "ended between the uninstaller's deletion and the entry's: the entry names a missing uninstaller"
        else
            fail "the entry names $uninstaller, which is gone while the program folder still holds:" \
                "$(cd "$program" && find . -mindepth 1 | head -5 | tr '\n' ' ')"
        fi
        return
    fi
    echo "    [$scenario] ended with the entry there ($(grep -c . <(find "$(fixture_linux_path "$W_PROGRAM")" 2>/dev/null)) entries in the program folder); started again by $line"
    run_again_removes "$line" "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
}
scenario_crash_at_start() { crash_in "$PREFIX64" win64 start; }
scenario_crash_at_start_32bit_prefix() { crash_in "$PREFIX32" win32 start; }
scenario_crash_in_removal() { crash_in "$PREFIX64" win64 removal; }
scenario_crash_in_removal_32bit_prefix() { crash_in "$PREFIX32" win32 removal; }
scenario_crash_at_box() { crash_in "$PREFIX64" win64 box; }
scenario_crash_at_box_32bit_prefix() { crash_in "$PREFIX32" win32 box; }

# Names outside the Basic Multilingual Plane (surrogate pairs in UTF-16): a file and a folder of
# the product so named go; another product of the maker's so named stays, with the maker folder.
scenario_names_beyond_bmp() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    fixture_file "$W_PROGRAM\\Brushes\\🖌 round.brush"
    fixture_file "$W_PROGRAM\\𝓐🖌\\🖌.txt"
    local neighbour="$W_PROGRAM_FILES\\$FIXTURE_MAKER\\𝓐 Sketch"
    fixture_file "$neighbour\\🖌.exe"
    keep_digest "$neighbour"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    expect_changes before "${FREE_PARTS[@]}" "$W_PROGRAMS\\$FIXTURE_MAKER"
    expect_digest "$neighbour"
}

scenario_in_use_programs_shortcut_held() { in_use_in "$PREFIX64" win64 programs_shortcut; }
scenario_in_use_programs_shortcut_held_32bit_prefix() { in_use_in "$PREFIX32" win32 programs_shortcut; }
scenario_in_use_prompt_in_program_folder() { in_use_in "$PREFIX64" win64 prompt_in_program_folder; }
scenario_in_use_prompt_in_program_folder_32bit_prefix() { in_use_in "$PREFIX32" win32 prompt_in_program_folder; }
scenario_in_use_prompt_in_menu_folder() { in_use_in "$PREFIX64" win64 prompt_in_menu_folder; }
scenario_in_use_prompt_in_menu_folder_32bit_prefix() { in_use_in "$PREFIX32" win32 prompt_in_menu_folder; }
scenario_in_use_prompt_in_menu_maker_folder() { in_use_in "$PREFIX64" win64 prompt_in_menu_maker_folder; }
scenario_in_use_prompt_in_menu_maker_folder_32bit_prefix() {
    in_use_in "$PREFIX32" win32 prompt_in_menu_maker_folder
}
scenario_in_use_prompt_in_files_maker_folder() { in_use_in "$PREFIX64" win64 prompt_in_files_maker_folder; }
scenario_in_use_prompt_in_files_maker_folder_32bit_prefix() {
    in_use_in "$PREFIX32" win32 prompt_in_files_maker_folder
}
scenario_in_use_plus_uninstaller_held() { in_use_in "$PREFIX64" win64 plus_uninstaller; }
scenario_in_use_plus_uninstaller_held_32bit_prefix() { in_use_in "$PREFIX32" win32 plus_uninstaller; }

# TEMP on drive Z: (under Wine the Unix root; on Windows often a RAM disk): the copy starts from
# there and removes the product, and nothing of it is left there.
temp_on_drive_z_in() {
    use_clean_prefix "$1" "$2" || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    mkdir -p "$work/ztemp"
    local temp
    temp=$(fixture_z_path "$work/ztemp")
    case $temp in [Zz]:\\*) ;; *) fail "$work/ztemp is not on drive Z: ($temp)"; return ;; esac
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok --env "TEMP=$temp" --env "TMP=$temp" -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
    local i left
    for i in 1 2 3 4 5 6 7 8 9 10; do
        left=$(cd "$work/ztemp" && ls -d [Dd]el*.tmp 2>/dev/null)
        [ -z "$left" ] && break
        sleep 0.1
    done
    [ -z "$left" ] || fail "left in $temp: $(echo $left)"
    local exe
    exe=$(sed -n 's/^proc proc=2 .* exe="\(.*\)" t=[0-9]*$/\1/p' "$work/transcript.raw")
    exe=${exe//\\\\/\\}
    [ "${exe%\\*}" = "$temp" ] || fail "the copy ran from ${exe:-nowhere}, not from $temp"
}
scenario_temp_on_drive_z() { temp_on_drive_z_in "$PREFIX64" win64; }
scenario_temp_on_drive_z_32bit_prefix() { temp_on_drive_z_in "$PREFIX32" win32; }

# The shortcuts and the Free executable stored in another case than the product's names: they are
# the product's, and go.
scenario_names_stored_in_another_case() {
    use_clean_prefix "$PREFIX64" win64 || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    local upper
    upper=$(printf '%s' "$FIXTURE_DISPLAY.lnk" | tr '[:lower:]' '[:upper:]')
    mv "$L_DESKTOP/$FIXTURE_DISPLAY.lnk" "$L_DESKTOP/$upper"
    mv "$(fixture_linux_path "$W_PROGRAMS")/$FIXTURE_DISPLAY.lnk" "$(fixture_linux_path "$W_PROGRAMS")/$upper"
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    expect_changes before "$W_DESKTOP\\$upper" "$W_PROGRAMS\\$upper" "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
}

# The all-users desktop given with a lower-case drive letter (c:\users\Public\Desktop): a full
# path on a drive like any other, so its shortcut goes with the rest: the success box.
known_folder_lower_case_drive_in() {
    use_clean_prefix "$1" "$2" || return
    free_parts
    fixture_install_free "$UNINSTALLER"
    fixture_common_desktop 'c:\users\Public\Desktop' || { fail "could not set the all-users desktop"; return; }
    snapshot before
    run_uninstaller --cwd "$W_PROGRAM" --answer ok -- "$W_PROGRAM\\UninstallFree.exe"
    expect_transcript "$(handover_transcript "$SUCCESS_TEXT")"
    expect_no_temp_copy
    expect_changes before "${FREE_PARTS[@]}" "${MAKER_FOLDERS[@]}"
    fixture_common_desktop '%PUBLIC%\Desktop' || fail "could not set the all-users desktop back"
}
scenario_known_folder_lower_case_drive() { known_folder_lower_case_drive_in "$PREFIX64" win64; }
scenario_known_folder_lower_case_drive_32bit_prefix() { known_folder_lower_case_drive_in "$PREFIX32" win32; }

# ---- Main ------------------------------------------------------------------------------------

[ $# -gt 0 ] || set -- "${SCENARIOS[@]}"
passed=0 skipped=0 failed=0
for scenario in "$@"; do
    if ! declare -F "scenario_$scenario" >/dev/null; then
        echo "scenarios: no scenario '$scenario' (--list shows them)" >&2
        exit 2
    fi
    scenario_failed=0
    skip_reason=""
    case_note=""
    start=$(date +%s%N)
    "scenario_$scenario"
    case_note=""
    took_ms=$((($(date +%s%N) - start) / 1000000))
    took=$((took_ms / 1000)).$((took_ms % 1000 / 100))
    if [ "$scenario_failed" -eq 0 ] && [ -n "$skip_reason" ]; then
        echo "skip $scenario (${took} s): $skip_reason"
        skipped=$((skipped + 1))
    elif [ "$scenario_failed" -eq 0 ]; then
        echo "ok   $scenario (${took} s)"
        passed=$((passed + 1))
    else
        echo "FAIL $scenario (${took} s)"
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $skipped skipped, $failed failed"
[ "$failed" -eq 0 ] || exit 1
[ "$passed" -eq 0 ] && [ "$skipped" -gt 0 ] && exit 77
exit 0

#!/usr/bin/env bash
# Installations of the maker's products in a Wine prefix, laid out the way their installers
# would leave them, and listings of what is there. Sourced by scenarios.sh and scripts/demo;
# also usable by hand:
#
#   fixture.sh PREFIX reset                  remove everything these functions can lay out
#   fixture.sh PREFIX free UNINSTALLER.exe   the Free edition (with that uninstaller copied in)
#   fixture.sh PREFIX plus | other           the Plus edition / another product of the maker
#   fixture.sh PREFIX snapshot               files and keys, one per line, sorted
#
# Paths are the known folders as a 32-bit program sees them: "C:\Program Files (x86)" in a
# 64-bit prefix, "C:\Program Files" in a 32-bit one; the all-users Start menu and desktop are the
# same in both. Keys go to the 32-bit view of the registry (/reg:32, meaningless but accepted in a
# 32-bit prefix). Nothing is ever written through the user's own Desktop or Documents, which
# Wine links into the Linux home folder.

# shellcheck source=../product/product.sh
. "$(dirname "${BASH_SOURCE[0]}")/../product/product.sh"

FIXTURE_MAKER="Kestrune"
FIXTURE_PRODUCT="Orlavex"
FIXTURE_DISPLAY="Orlavex Free Image Editor"
FIXTURE_PLUS_DISPLAY="Orlavex Plus Image Editor"
FIXTURE_OTHER="Quillmark"
FIXTURE_OTHER_DISPLAY="Quillmark Page Layout"
FIXTURE_UNINSTALL_KEY='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# Another vendor's per-user key, which a registry link in the product's key may point at.
FIXTURE_VENDOR_KEY='HKCU\Software\Brushwick'
# The scenarios' own folders at the drive's root (relative to C:\).
FIXTURE_SCENARIO_FOLDERS=(Tools Tests "My Test Dir")
# The user's own files outside the product, which links in the product's folders point at:
# under the all-users Documents, a real folder in the prefix (the user's own Documents is a link
# into the Linux home folder).
W_USER_BRUSHES='C:\users\Public\Documents\Brushes'
W_USER_GUIDES='C:\users\Public\Documents\Orlavex Guides'

# Sets WINEPREFIX and the known folders for PREFIX, an existing prefix. Each folder comes as a
# Windows path (W_*) and as its Linux path under drive_c (L_*).
fixture_use_prefix() {
    # Every path below is under this prefix: never let an empty or wrong one point elsewhere.
    [ -n "${1:-}" ] && [ -d "$1/drive_c" ] || { echo "fixture: '${1:-}' is not a Wine prefix" >&2; return 1; }
    export WINEPREFIX=$1 WINEDEBUG=${WINEDEBUG:--all}
    local c=$WINEPREFIX/drive_c
    if [ -d "$c/windows/syswow64" ]; then
        W_PROGRAM_FILES='C:\Program Files (x86)'
        FIXTURE_ARCH=win64
    else
        W_PROGRAM_FILES='C:\Program Files'
        FIXTURE_ARCH=win32
    fi
    W_PROGRAMS='C:\ProgramData\Microsoft\Windows\Start Menu\Programs'
    W_DESKTOP='C:\users\Public\Desktop'
    # The temporary folder is C:\users\<user>\Temp; <user> is the one profile besides Public.
    local user
    user=$(cd "$c/users" && ls | grep -vx Public | head -n 1)
    W_TEMP="C:\\users\\$user\\Temp"
    W_MENU="$W_PROGRAMS\\$FIXTURE_MAKER\\$FIXTURE_PRODUCT"
    W_PROGRAM="$W_PROGRAM_FILES\\$FIXTURE_MAKER\\$FIXTURE_PRODUCT"
    local name
    for name in PROGRAM_FILES PROGRAMS DESKTOP TEMP MENU PROGRAM; do
        local w="W_$name"
        printf -v "L_$name" '%s' "$(fixture_linux_path "${!w}")"
    done
}

# C:\a\b -> $WINEPREFIX/drive_c/a/b
fixture_linux_path() {
    local rest=${1#?:\\}
    printf '%s/drive_c/%s' "$WINEPREFIX" "${rest//\\//}"
}

# A Linux path as Wine's Z: drive shows it.
fixture_z_path() {
    local p=$1
    printf 'Z:%s' "${p//\//\\}"
}

# fixture_file WINDOWS_PATH [CONTENT]: a file with its folders.
fixture_file() {
    local path
    path=$(fixture_linux_path "$1")
    mkdir -p "$(dirname "$path")"
    printf '%s\n' "${2:-${1##*\\}}" >"$path"
}

# fixture_keys: imports registry text (the lines after the header of a .reg file) from stdin.
fixture_keys() {
    local reg
    reg=$(mktemp --suffix=.reg)
    { printf 'Windows Registry Editor Version 5.00\n\n'; cat; } | sed 's/$/\r/' >"$reg"
    wine reg import "$(fixture_z_path "$reg")" /reg:32 >/dev/null 2>&1
    local rc=$?
    rm -f "$reg"
    [ "$rc" -eq 0 ] || { echo "fixture: reg import failed ($rc)" >&2; return 1; }
}

# fixture_reg_string TEXT: TEXT as a string of registry text, its backslashes and quotes escaped.
fixture_reg_string() {
    local text=${1//\\/\\\\}
    printf '%s\n' "${text//\"/\\\"}"
}

# fixture_common_desktop VALUE: the all-users desktop's "Common Desktop" under User Shell Folders,
# in the 32-bit view: what a 32-bit program's SHGetSpecialFolderPathA and W read in a 64-bit prefix
# (Shell Folders and the 64-bit view they do not read).
fixture_common_desktop() {
    wine reg add 'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' /v 'Common Desktop' \
        /t REG_EXPAND_SZ /d "$1" /f /reg:32 >/dev/null 2>&1
}
# The all-users desktop renamed (fixture_renamed_desktop NAME), made below the all-users profile;
# FIXTURE_RENAMED_DESKTOP is its Linux path. One name holds a letter the code page best-fits ('ō'
# to 'o'): its narrow name is then that of the usual desktop, which stays as a look-alike.
FIXTURE_LOOKALIKE_DESKTOP_NAME='Desktōp'
FIXTURE_DESKTOP_NAMES=("$FIXTURE_LOOKALIKE_DESKTOP_NAME" 'Рабочий стол')
fixture_renamed_desktop() {
    FIXTURE_RENAMED_DESKTOP=$WINEPREFIX/drive_c/users/Public/$1
    mkdir -p "$FIXTURE_RENAMED_DESKTOP" && fixture_common_desktop "%PUBLIC%\\$1"
}

# Removes everything the functions below can lay out, plus copies of the uninstaller left in
# the temporary folder and the scenarios' own folders at the drive's root.
fixture_reset() {
    [ -n "${L_PROGRAMS:-}" ] && [ -d "$WINEPREFIX/drive_c" ] || { echo "fixture: no prefix in use" >&2; return 1; }
    # rm never follows the links some scenarios leave here: it removes each link, not its target.
    rm -rf "$L_PROGRAMS/$FIXTURE_MAKER" "$(fixture_linux_path "$W_PROGRAM_FILES\\$FIXTURE_MAKER")" \
           "$L_DESKTOP/$FIXTURE_DISPLAY.lnk" "$L_PROGRAMS/$FIXTURE_DISPLAY.lnk" \
           "${FIXTURE_SCENARIO_FOLDERS[@]/#/$WINEPREFIX/drive_c/}" \
           "$(fixture_linux_path "$W_USER_BRUSHES")" "$(fixture_linux_path "$W_USER_GUIDES")"
    rm -f "$L_TEMP"/Del*.tmp "$L_TEMP"/del*.tmp
    # A registry link left in the product's key goes as a link first: reg delete goes through it.
    if [ -n "${FIXTURE_KEYLINK:-}" ]; then
        wine "$FIXTURE_KEYLINK" remove 'Software\Kestrune\Orlavex' >/dev/null 2>&1 ||
            { echo "fixture: could not remove a registry link" >&2; return 1; }
    fi
    # A renamed desktop a scenario made: the all-users desktop named so again.
    local name
    for name in "${FIXTURE_DESKTOP_NAMES[@]}"; do
        if [ -d "$WINEPREFIX/drive_c/users/Public/$name" ]; then
            fixture_common_desktop '%PUBLIC%\Desktop' && rm -rf "$WINEPREFIX/drive_c/users/Public/$name"
        fi
    done
    local key
    for key in 'HKCU\Software\Kestrune' "$FIXTURE_VENDOR_KEY" "$FIXTURE_UNINSTALL_KEY\\$FIXTURE_DISPLAY" \
               "$FIXTURE_UNINSTALL_KEY\\$FIXTURE_PLUS_DISPLAY" "$FIXTURE_UNINSTALL_KEY\\$FIXTURE_OTHER_DISPLAY"; do
        wine reg delete "$key" /f /reg:32 >/dev/null 2>&1
    done
    return 0
}

# fixture_entry_path ENTRY: the Windows path of a file or folder entry of the shared installation
# (tests/product/installation.inc) on this machine, without a folder's trailing backslash.
fixture_entry_path() {
    local entry=${1%\\}
    case $entry in
        Programs\\*) printf '%s\n' "$W_PROGRAMS\\${entry#Programs\\}" ;;
        ProgramFiles\\*) printf '%s\n' "$W_PROGRAM_FILES\\${entry#ProgramFiles\\}" ;;
        Desktop\\*) printf '%s\n' "$W_DESKTOP\\${entry#Desktop\\}" ;;
        *) echo "fixture: $1 is not a file or folder entry" >&2; return 1 ;;
    esac
}

# fixture_value_data DATA: a value's data from the shared installation, each "{entry}" in it
# replaced by that entry's path.
fixture_value_data() {
    local data=$1 out="" path
    while [[ $data =~ \{([^}]*)\} ]]; do
        path=$(fixture_entry_path "${BASH_REMATCH[1]}") || return 1
        out+=${data%%"${BASH_REMATCH[0]}"*}$path
        data=${data#*"${BASH_REMATCH[0]}"}
    done
    printf '%s\n' "$out$data"
}

# fixture_entries PART: lays out that part of the tests' shared installation: files with their
# folders (a file's content is its name), folders, keys, and string values with their data.
fixture_entries() {
    local entry data path reg="" key name
    while IFS=$'\t' read -r entry data; do
        case $entry in
            HKCU\\*|HKLM\\*)
                key=${entry%%:*} name=
                [ "$key" != "$entry" ] && name=${entry#*:}
                key=${key%\\}
                case $key in HKCU\\*) key="HKEY_CURRENT_USER\\${key#HKCU\\}" ;; *) key="HKEY_LOCAL_MACHINE\\${key#HKLM\\}" ;; esac
                reg+="[$key]"$'\n'
                if [ -n "$name" ]; then
                    data=$(fixture_value_data "$data") || return 1
                    reg+="\"$name\"=\"$(fixture_reg_string "$data")\""$'\n'
                fi
                reg+=$'\n' ;;
            *)
                path=$(fixture_entry_path "$entry") || return 1
                if [ "${entry: -1}" = '\' ]; then mkdir -p "$(fixture_linux_path "$path")"; else fixture_file "$path"; fi ;;
        esac
    done < <(product_entries "$1")
    [ -z "$reg" ] || fixture_keys <<<"$reg"
}

# The Free edition: program folder, Start-menu folder, the two shortcuts outside it, the
# maker's and the product's per-user keys, the installed-programs entry.
fixture_install_free() {
    local uninstaller=$1
    [ -f "$uninstaller" ] || { echo "fixture: no uninstaller at $uninstaller" >&2; return 1; }
    fixture_entries Free || return 1
    cp "$uninstaller" "$L_PROGRAM/UninstallFree.exe"
}

# The Plus edition, installed into the same folders as the Free edition.
fixture_install_plus() { fixture_entries Plus; }

# Another product of the maker in both maker folders, and the maker's own files beside it:
# a shortcut (a name with an extension) in the Start-menu folder, a text file in program files.
fixture_install_other() {
    local menu="$W_PROGRAMS\\$FIXTURE_MAKER" files="$W_PROGRAM_FILES\\$FIXTURE_MAKER"
    fixture_file "$menu\\$FIXTURE_OTHER\\$FIXTURE_OTHER_DISPLAY.lnk"
    fixture_file "$menu\\Kestrune on the Web.url"
    fixture_file "$files\\$FIXTURE_OTHER\\Quillmark.exe" "layout"
    fixture_file "$files\\$FIXTURE_OTHER\\UninstallQuillmark.exe" "layout uninstaller"
    fixture_file "$files\\$FIXTURE_OTHER\\Templates\\letter.qmt"
    fixture_file "$files\\Kestrune licence.txt" "licence"
    fixture_keys <<EOF
[HKEY_CURRENT_USER\\Software\\Kestrune\\$FIXTURE_OTHER]
"Theme"="dark"

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$FIXTURE_OTHER_DISPLAY]
"DisplayName"="$FIXTURE_OTHER_DISPLAY"
"Publisher"="$FIXTURE_MAKER"
"DisplayVersion"="2.3"
"UninstallString"="$(fixture_reg_string "\"$files\\$FIXTURE_OTHER\\UninstallQuillmark.exe\"")"
EOF
}

# Another vendor's per-user key with a subkey and values, and what is there of it.
fixture_install_vendor_key() {
    fixture_keys <<EOF
[HKEY_CURRENT_USER\\Software\\Brushwick]
"Theme"="dark"

[HKEY_CURRENT_USER\\Software\\Brushwick\\Brushes]
"Size"=dword:0000000c
EOF
}
fixture_vendor_key() { wine reg query "$FIXTURE_VENDOR_KEY" /s /reg:32 2>&1 | tr -d '\r'; }

# The user's own brushes and guides (see W_USER_*), a few files and a subfolder each.
fixture_user_files() {
    fixture_file "$W_USER_BRUSHES\\watercolour.brush" "wet edges"
    fixture_file "$W_USER_BRUSHES\\favourite.brush" "soft round"
    fixture_file "$W_USER_BRUSHES\\Sets\\ink.brush" "ink"
    fixture_file "$W_USER_GUIDES\\layers.pdf" "layers"
    fixture_file "$W_USER_GUIDES\\Notes\\mine.txt" "my notes"
}

# fixture_link LINK TARGET (Windows paths): LINK becomes a Unix symlink to TARGET. Wine shows one
# to a folder as a folder link (a reparse point), one to a file as a plain file.
fixture_link() {
    local link target
    link=$(fixture_linux_path "$1")
    target=$(fixture_linux_path "$2")
    mkdir -p "$(dirname "$link")"
    ln -s "$target" "$link"
}

# Everything the uninstaller might touch, one tab-separated line each, sorted:
#   folder <tab> C:\...          file <tab> C:\... <tab> N bytes
#   key <tab> HKCU\...           value <tab> HKCU\... <tab> NAME = TYPE DATA
# Files: all of program files (as a 32-bit program sees it), the all-users Start menu and
# desktop, the temporary folder and the scenarios' folders at the root. Keys: the maker's
# per-user key and the installed-programs list, 32-bit view.
fixture_snapshot() {
    local c=$WINEPREFIX/drive_c root
    for root in "$(fixture_linux_path "$W_PROGRAM_FILES")" "$c/ProgramData/Microsoft/Windows/Start Menu" \
                "$L_DESKTOP" "$L_TEMP" "${FIXTURE_SCENARIO_FOLDERS[@]/#/$c/}"; do
        [ -d "$root" ] || continue
        find "$root" -mindepth 1 -printf '%y\t%p\t%s\n'
    done | awk -F'\t' -v c="$c/" '{
        path = "C:\\" substr($2, length(c) + 1); gsub("/", "\\", path)
        if ($1 == "d") print "folder\t" path; else print "file\t" path "\t" $3 " bytes" }'
    local key
    for key in 'HKCU\Software\Kestrune' "$FIXTURE_UNINSTALL_KEY"; do
        wine reg query "$key" /s /reg:32 2>/dev/null | tr -d '\r' | awk '
            /^HKEY_/ { key = $0; sub(/^HKEY_CURRENT_USER/, "HKCU", key); sub(/^HKEY_LOCAL_MACHINE/, "HKLM", key)
                       print "key\t" key; next }
            /^    / { line = substr($0, 5); n = index(line, "    "); name = substr(line, 1, n - 1)
                      rest = substr(line, n + 4); m = index(rest, "    ")
                      type = m ? substr(rest, 1, m - 1) : rest; data = m ? substr(rest, m + 4) : ""
                      print "value\t" key "\t" name " = " type " " data }'
    done
} 2>/dev/null

fixture_sorted_snapshot() { fixture_snapshot | LC_ALL=C sort; }

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    [ $# -ge 2 ] || { sed -n '5,9p' "$0" >&2; exit 2; }
    [ -d "$1/drive_c" ] || { echo "fixture: $1 is not a Wine prefix" >&2; exit 2; }
    fixture_use_prefix "$(cd "$1" && pwd)"
    case $2 in
        reset) fixture_reset ;;
        free) fixture_install_free "${3:?uninstaller path}" ;;
        plus) fixture_install_plus ;;
        other) fixture_install_other ;;
        snapshot) fixture_sorted_snapshot ;;
        *) echo "fixture: unknown command $2" >&2; exit 2 ;;
    esac
fi

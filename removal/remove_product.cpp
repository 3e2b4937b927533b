#include <string.h>

#include "removal/tree.h"

// The product's names below a known folder: the maker's folder, the product's folder in it, and
// the files the edition probe and the Plus case name.
static const WCHAR kMakerFolder[] = L"Kestrune";
static const WCHAR kProductFolder[] = L"Kestrune\\Orlavex";
static const WCHAR kShortcut[] = L"Orlavex Free Image Editor.lnk";
static const WCHAR kProductShortcut[] = L"Kestrune\\Orlavex\\Orlavex Free Image Editor.lnk";
static const WCHAR kPlusExe[] = L"Kestrune\\Orlavex\\OrlavexPlus.exe";
static const WCHAR kFreeExe[] = L"Kestrune\\Orlavex\\OrlavexFree.exe";
static const WCHAR kUninstaller[] = L"Kestrune\\Orlavex\\UninstallFree.exe";
static const WCHAR kUninstallerName[] = L"UninstallFree.exe";
static const WCHAR kMakerUserKey[] = L"Software\\Kestrune";
static const WCHAR kProductUserKey[] = L"Orlavex";
static const WCHAR kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
static const WCHAR kUninstallEntry[] = L"Orlavex Free Image Editor";

// The three known folders the product lives under; each empty when it could not be learnt.
struct KnownFolders {
    WCHAR programs[MAX_PATH];
    WCHAR programFiles[MAX_PATH];
    WCHAR desktop[MAX_PATH];
};

// A known folder counts as learnt only as a full path on a drive; otherwise folder is left empty
// and nothing is composed from it (an empty one would name the root of the current drive).
static RemovalOutcome LookUpFolder(int csidl, WCHAR* folder) {
    if (SHGetSpecialFolderPathW(NULL, folder, csidl, FALSE) && IsFullDrivePath(folder)) return kRemoved;
    folder[0] = '\0';
    return kFolderUnknown;
}

// The "\\?\" path of below in folder into path (kComposedPathChars characters); 0 when the
// folder is not known.
static size_t PathBelow(WCHAR* path, const WCHAR* folder, const WCHAR* below) {
    return folder[0] != '\0' ? ComposePath(path, kComposedPathChars, folder, below) : 0;
}

static RemovalOutcome DeleteFileBelow(const WCHAR* folder, const WCHAR* below) {
    WCHAR path[kComposedPathChars];
    size_t length = PathBelow(path, folder, below);
    return length != 0 ? DeleteProductFile(path, length) : kRemoved;
}

static RemovalOutcome CheckFileBelow(const WCHAR* folder, const WCHAR* below) {
    WCHAR path[kComposedPathChars];
    size_t length = PathBelow(path, folder, below);
    return length != 0 ? CheckFileCanGo(path, length) : kRemoved;
}

// Whether the folder at path is there as itself: false when it is already gone, or when it is a
// link (linkReason) or cannot be looked at, which *outcome is told of.
static bool IsPlainFolder(const WCHAR* path, RemovalOutcome linkReason, RemovalOutcome* outcome) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!IsNotFound(GetLastError())) *outcome |= kTreeUnreadable;
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        *outcome |= linkReason;
        return false;
    }
    return true;
}

// The product's folder below a known folder into product (kComposedPathChars characters): its
// length, 0 when there is nothing of it to walk (the known folder not learnt, the folder gone). A
// product folder that is a link, or is reached through the maker's folder link, is not ours to
// delete: what it points to, the product's files among it, stays.
static size_t ProductFolderBelow(const WCHAR* known, WCHAR* product, RemovalOutcome* outcome) {
    WCHAR maker[kComposedPathChars];
    // A known folder not learnt has told its reason already.
    if (PathBelow(maker, known, kMakerFolder) == 0 || !IsPlainFolder(maker, kMakerFolderIsLink, outcome)) return 0;
    size_t length = PathBelow(product, known, kProductFolder);
    return length != 0 && IsPlainFolder(product, kFolderIsLink, outcome) ? length : 0;
}

// Walks the product folder below known (as ProductFolderBelow finds it) in mode.
static RemovalOutcome WalkProductFolder(const WCHAR* known, WalkMode mode, bool* linksFound) {
    WCHAR product[kComposedPathChars];
    RemovalOutcome outcome = kRemoved;
    size_t length = ProductFolderBelow(known, product, &outcome);
    if (length == 0) return outcome;
    WCHAR walked[kLongPathChars];
    memcpy(walked, product, (length + 1) * sizeof(WCHAR));
    return WalkTree(walked, length, mode, linksFound);
}

// Before anything of the product is deleted: every entry of both product folders and both
// shortcuts can go, and the links in the folders are removed as links, so that a removal that
// cannot finish changes nothing (a link that stays ends it here too).
static RemovalOutcome PrepareFreeAlone(const KnownFolders* known) {
    bool linksFound = false;
    RemovalOutcome outcome = CheckFileBelow(known->desktop, kShortcut);
    outcome |= CheckFileBelow(known->programs, kShortcut);
    outcome |= WalkProductFolder(known->programs, kCheckEveryEntry, &linksFound);
    outcome |= WalkProductFolder(known->programFiles, kCheckEveryEntry, &linksFound);
    if (outcome != kRemoved || !linksFound) return outcome;
    outcome |= WalkProductFolder(known->programs, kRemoveEveryLink, &linksFound);
    if (outcome == kRemoved) outcome |= WalkProductFolder(known->programFiles, kRemoveEveryLink, &linksFound);
    return outcome;
}

// The product's Start-menu folder, then the program folder with the uninstaller last of all: it
// and the installed-programs entry are the user's way back, so they go only once everything else
// has gone.
static RemovalOutcome DeleteProductFolders(const KnownFolders* known, RemovalOutcome outcome) {
    WCHAR product[kComposedPathChars];
    size_t length = ProductFolderBelow(known->programs, product, &outcome);
    if (length != 0) outcome |= DeleteTree(product, length);
    length = ProductFolderBelow(known->programFiles, product, &outcome);
    if (length == 0) return outcome;
    outcome |= DeleteAllBut(product, length, kUninstallerName);
    return outcome == kRemoved ? DeleteFolderWith(product, length, kUninstallerName) : outcome;
}

// The maker's folder below a known folder goes only when nothing but "." and ".." is left in it:
// what else is there belongs to another product of the maker.
static RemovalOutcome DeleteMakerFolderIfEmpty(const WCHAR* known) {
    WCHAR maker[kComposedPathChars];
    size_t length = PathBelow(maker, known, kMakerFolder);
    return length != 0 && FolderIsEmpty(maker, length, NULL) ? DeleteTree(maker, length) : kRemoved;
}

// The registry steps' results never count: the files are what the user can see. A key that still
// holds a registry link is kept whole.
static void DeleteSubkey(HKEY root, const WCHAR* keyPath, REGSAM access, const WCHAR* subkey) {
    HKEY key;
    if (RegOpenKeyExW(root, keyPath, 0, access, &key) != ERROR_SUCCESS) return;
    if (RemoveKeyLinks(key, subkey)) SHDeleteKeyW(key, subkey);
    RegCloseKey(key);
}

enum Edition { kFreeAlone, kWithPlus, kEditionNotKnown };

// The Plus edition is there when its executable (file or folder) is found in the product folder.
static Edition ProbeEdition(const WCHAR* programFiles) {
    WCHAR probe[kComposedPathChars];
    if (PathBelow(probe, programFiles, kPlusExe) == 0) return kEditionNotKnown;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstEntry(probe, &found);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        return kWithPlus;
    }
    return IsNotFound(GetLastError()) ? kFreeAlone : kEditionNotKnown;
}

// True when the program folder is gone, which the installed-programs entry waits for.
static bool ProgramFolderGone(const WCHAR* programFiles) {
    WCHAR product[kComposedPathChars];
    return PathBelow(product, programFiles, kProductFolder) != 0 &&
           GetFileAttributesW(product) == INVALID_FILE_ATTRIBUTES && IsNotFound(GetLastError());
}

// The Free edition alone: its shortcuts, both product folders, the maker folders left empty, the
// per-user key; true when the program folder is gone.
static RemovalOutcome RemoveFreeAlone(const KnownFolders* known, bool* programGone) {
    RemovalOutcome outcome = PrepareFreeAlone(known);
    if (outcome != kRemoved) return outcome;
    outcome |= DeleteFileBelow(known->desktop, kShortcut);
    outcome |= DeleteFileBelow(known->programs, kShortcut);
    outcome = DeleteProductFolders(known, outcome);
    outcome |= DeleteMakerFolderIfEmpty(known->programs);
    outcome |= DeleteMakerFolderIfEmpty(known->programFiles);
    DeleteSubkey(HKEY_CURRENT_USER, kMakerUserKey, KEY_SET_VALUE, kProductUserKey);
    *programGone = ProgramFolderGone(known->programFiles);
    return outcome;
}

// With the Plus edition (or when the edition is not known) only the Free edition's own files go,
// each checked first, the uninstaller last; true when the Free executable and the uninstaller are
// gone.
static RemovalOutcome RemoveFreeFiles(const KnownFolders* known, bool* programGone) {
    RemovalOutcome outcome = CheckFileBelow(known->desktop, kShortcut);
    outcome |= CheckFileBelow(known->programs, kShortcut);
    outcome |= CheckFileBelow(known->programs, kProductShortcut);
    outcome |= CheckFileBelow(known->programFiles, kFreeExe);
    outcome |= CheckFileBelow(known->programFiles, kUninstaller);
    if (outcome != kRemoved) return outcome;
    outcome |= DeleteFileBelow(known->desktop, kShortcut);
    outcome |= DeleteFileBelow(known->programs, kShortcut);
    outcome |= DeleteFileBelow(known->programs, kProductShortcut);
    outcome |= DeleteFileBelow(known->programFiles, kFreeExe);
    if (outcome != kRemoved) return outcome;
    outcome |= DeleteFileBelow(known->programFiles, kUninstaller);
    *programGone = outcome == kRemoved && known->programFiles[0] != '\0';
    return outcome;
}

RemovalOutcome RemoveProduct(void) {
    KnownFolders known = {};
    RemovalOutcome outcome = LookUpFolder(CSIDL_COMMON_PROGRAMS, known.programs);
    outcome |= LookUpFolder(CSIDL_PROGRAM_FILES, known.programFiles);
    outcome |= LookUpFolder(CSIDL_COMMON_DESKTOPDIRECTORY, known.desktop);

    Edition edition = ProbeEdition(known.programFiles);
    // Whenever the edition cannot be learnt, what the Plus edition shares is kept and the user is
    // told.
    if (edition == kEditionNotKnown) outcome |= kEditionUnknown;

    bool programGone = false;
    if (edition == kFreeAlone)
        outcome |= RemoveFreeAlone(&known, &programGone);
    else
        outcome |= RemoveFreeFiles(&known, &programGone);

    // The entry is the user's way back to this uninstaller: it goes only once the program is gone.
    if (programGone) DeleteSubkey(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_READ | KEY_WRITE, kUninstallEntry);
    return outcome;
}

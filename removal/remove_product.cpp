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

static void DeleteFileBelow(const WCHAR* folder, const WCHAR* below) {
    WCHAR path[kComposedPathChars];
    size_t length = PathBelow(path, folder, below);
    if (length != 0) DeleteProductFile(path, length);
}

// The product's folder below a known folder, unless its maker's folder is a link.
static RemovalOutcome DeleteProductFolder(const WCHAR* known) {
    WCHAR maker[kComposedPathChars], product[kComposedPathChars];
    if (PathBelow(maker, known, kMakerFolder) == 0) return kRemoved;  // the folder's reason is told already
    size_t productLength = PathBelow(product, known, kProductFolder);
    DWORD attributes = GetFileAttributesW(maker);
    if (attributes == INVALID_FILE_ATTRIBUTES) return IsNotFound(GetLastError()) ? kRemoved : kTreeUnreadable;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return kMakerFolderIsLink;
    return DeleteTree(product, productLength);
}

// The maker's folder below a known folder goes only when nothing but "." and ".." is left in it:
// what else is there belongs to another product of the maker.
static RemovalOutcome DeleteMakerFolderIfEmpty(const WCHAR* known) {
    WCHAR maker[kComposedPathChars];
    size_t length = PathBelow(maker, known, kMakerFolder);
    return length != 0 && FolderIsEmpty(maker, length) ? DeleteTree(maker, length) : kRemoved;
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

RemovalOutcome RemoveProduct(void) {
    KnownFolders known = {};
    RemovalOutcome outcome = LookUpFolder(CSIDL_COMMON_PROGRAMS, known.programs);
    outcome |= LookUpFolder(CSIDL_PROGRAM_FILES, known.programFiles);
    outcome |= LookUpFolder(CSIDL_COMMON_DESKTOPDIRECTORY, known.desktop);

    Edition edition = ProbeEdition(known.programFiles);
    // Whenever the edition cannot be learnt, what the Plus edition shares is kept and the user is
    // told.
    if (edition == kEditionNotKnown) outcome |= kEditionUnknown;

    DeleteFileBelow(known.desktop, kShortcut);
    DeleteFileBelow(known.programs, kShortcut);

    if (edition == kFreeAlone) {
        outcome |= DeleteProductFolder(known.programs);
        outcome |= DeleteProductFolder(known.programFiles);
        outcome |= DeleteMakerFolderIfEmpty(known.programs);
        outcome |= DeleteMakerFolderIfEmpty(known.programFiles);
        DeleteSubkey(HKEY_CURRENT_USER, kMakerUserKey, KEY_SET_VALUE, kProductUserKey);
    } else {
        DeleteFileBelow(known.programs, kProductShortcut);
        DeleteFileBelow(known.programFiles, kFreeExe);
        DeleteFileBelow(known.programFiles, kUninstaller);
    }

    // Without the program-files folder nothing of the program was even tried: the entry is the
    // user's way back to this uninstaller, so it stays.
    if (known.programFiles[0] != '\0')
        DeleteSubkey(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_READ | KEY_WRITE, kUninstallEntry);
    return outcome;
}

#include <cstdio>
#include <cstring>

#include "removal/removal.h"

// The product's names below a known folder: the maker's folder, the product's folder in it, and
// the names in those.
const char kMakerFolder[] = "Kestrune";
const char kProductFolder[] = "Orlavex";
const char kShortcut[] = "Orlavex Free Image Editor.lnk";
const char kPlusExe[] = "OrlavexPlus.exe";
const char kFreeExe[] = "OrlavexFree.exe";
const char kUninstaller[] = "UninstallFree.exe";
const WCHAR kMakerUserKey[] = L"Software\\Kestrune";
const WCHAR kProductUserKey[] = L"Orlavex";
const WCHAR kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const WCHAR kUninstallEntry[] = L"Orlavex Free Image Editor";

// A known folder (under MAX_PATH) with the longest part composed after it, the product's
// Start-menu shortcut, and the second NUL of a list.
const size_t kComposedPathSize = 460;
static_assert(kComposedPathSize >= MAX_PATH + sizeof "\\Kestrune\\Orlavex\\Orlavex Free Image Editor.lnk" + 1,
              "a composed path must never be cut short");

// Only the exact narrow form of the wide path names the known folder: with a letter the code page
// best-fits it would name a look-alike folder, which may exist and hold someone else's files under
// the product's names. One not learnt leaves folder empty.
static void LookUpFolder(int csidl, char* folder, int* outcome) {
    WCHAR wide[MAX_PATH];
    if (SHGetSpecialFolderPathW(NULL, wide, csidl, FALSE) && NarrowExactly(wide, folder, MAX_PATH) && folder[0] != '\0')
        return;
    folder[0] = '\0';
    *outcome |= kUnknownFolderFailure;
}

// The one rule for a folder we could not learn: its buffer is empty, nothing is composed from it
// (that would name the root of the current drive), and the step is skipped. Every path is written
// as a double-NUL list: "%c" with 0 gives the first NUL, the formatting's end the second.
static bool Compose(char* out, const char* folder, const char* below) {
    out[0] = '\0';
    if (folder[0] == '\0') return false;
    FormatText(out, kComposedPathSize, "%s\\%s%c", folder, below, 0);
    return true;
}

static void DeleteFileBelow(const char* folder, const char* below) {
    char path[kComposedPathSize];
    if (Compose(path, folder, below)) DeleteProductFile(path);
}

static void DeleteProductFolder(const char* maker, const char* product, int* outcome) {
    if (maker[0] == '\0') return;
    if (IsLink(maker)) {
        *outcome |= kMakerFolderIsLinkFailure;
        return;
    }
    DeleteTree(product, outcome);
}

// The registry steps' results never count: the files are what the user can see. A key that still
// holds a registry link is kept whole.
static void DeleteSubkey(HKEY root, const WCHAR* keyPath, REGSAM access, const WCHAR* subkey) {
    HKEY key;
    if (RegOpenKeyExW(root, keyPath, 0, access, &key) != ERROR_SUCCESS) return;
    if (RemoveKeyLinks(key, subkey)) SHDeleteKeyW(key, subkey);
    RegCloseKey(key);
}

enum Edition { kFreeAlone, kWithPlus, kUnknown };

// The Plus edition is there when its executable (file or folder) is found in the product folder.
// Whenever the edition cannot be learnt, what the Plus edition shares is kept and the user is
// told. The search that found it stays open until *plusSearch is closed by the caller.
static Edition ProbeEdition(const char* product, HANDLE* plusSearch, int* outcome) {
    *plusSearch = INVALID_HANDLE_VALUE;
    char probe[kComposedPathSize];
    if (!Compose(probe, product, kPlusExe)) return kUnknown;
    if (ToWidePath(probe)) {
        WIN32_FIND_DATAW found;
        *plusSearch = FindFirstEntry(g_widePath, &found);
        if (*plusSearch != INVALID_HANDLE_VALUE) return kWithPlus;
        if (IsNotFound(GetLastError())) return kFreeAlone;
    }
    *outcome |= kUnknownEditionFailure;
    return kUnknown;
}

int RemoveProduct(void) {
    int outcome = 0;
    char programs[MAX_PATH], programFiles[MAX_PATH], desktop[MAX_PATH];
    LookUpFolder(CSIDL_COMMON_PROGRAMS, programs, &outcome);
    LookUpFolder(CSIDL_PROGRAM_FILES, programFiles, &outcome);
    LookUpFolder(CSIDL_COMMON_DESKTOPDIRECTORY, desktop, &outcome);
    // The maker's and the product's folders below the Start menu's programs (0) and the program
    // files (1), each empty when its known folder is.
    const char* const places[2] = {programs, programFiles};
    char makers[2][kComposedPathSize], products[2][kComposedPathSize];
    for (int i = 0; i < 2; ++i) {
        Compose(makers[i], places[i], kMakerFolder);
        Compose(products[i], makers[i], kProductFolder);
    }

    HANDLE plusSearch;
    Edition edition = ProbeEdition(products[1], &plusSearch, &outcome);

    DeleteFileBelow(desktop, kShortcut);
    DeleteFileBelow(programs, kShortcut);

    if (edition == kFreeAlone) {
        for (int i = 0; i < 2; ++i) DeleteProductFolder(makers[i], products[i], &outcome);
        // A maker folder goes only when nothing but "." and ".." is left in it: what else is there
        // belongs to another product of the maker.
        for (int i = 0; i < 2; ++i)
            if (FolderIsEmpty(makers[i])) DeleteTree(makers[i], &outcome);
        DeleteSubkey(HKEY_CURRENT_USER, kMakerUserKey, KEY_SET_VALUE, kProductUserKey);
    } else {
        if (plusSearch != INVALID_HANDLE_VALUE) FindClose(plusSearch);
        DeleteFileBelow(products[0], kShortcut);
        DeleteFileBelow(products[1], kFreeExe);
        DeleteFileBelow(products[1], kUninstaller);
    }

    // Without the program-files folder nothing of the program was even tried: the entry is the
    // user's way back to this uninstaller, so it stays.
    if (programFiles[0] != '\0') DeleteSubkey(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_READ | KEY_WRITE, kUninstallEntry);
    return outcome;
}

#include <cstdio>
#include <cstring>

#include "removal/removal.h"

const char kMakerFolder[] = "Kestrune";
const char kProductFolder[] = "Kestrune\\Orlavex";
const char kShortcut[] = "Orlavex Free Image Editor.lnk";
const char kMenuShortcut[] = "Kestrune\\Orlavex\\Orlavex Free Image Editor.lnk";
const char kPlusExe[] = "Kestrune\\Orlavex\\OrlavexPlus.exe";
const char kFreeExe[] = "Kestrune\\Orlavex\\OrlavexFree.exe";
const char kUninstaller[] = "Kestrune\\Orlavex\\UninstallFree.exe";
const char kMakerSearch[] = "Kestrune\\*.*";
const WCHAR kMakerUserKey[] = L"Software\\Kestrune";
const WCHAR kProductUserKey[] = L"Orlavex";
const WCHAR kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const WCHAR kUninstallEntry[] = L"Orlavex Free Image Editor";

// A known folder we could not learn: nothing is composed from it, and the user is told.
const int kUnknownFolderFailure = ERROR_PATH_NOT_FOUND;
// The Plus edition's presence could not be learnt: the shared parts stay, and the user is told.
const int kUnknownEditionFailure = ERROR_ACCESS_DENIED;
// The maker's folder is a link: the product folder in it would be reached through the link.
const int kThroughLinkFailure = ERROR_CANT_ACCESS_FILE;

// A known folder (under MAX_PATH) with the longest part composed after it, the product's
// Start-menu shortcut, and the second NUL of a list.
const size_t kComposedPathSize = 460;
static_assert(kComposedPathSize >= MAX_PATH + sizeof "\\Kestrune\\Orlavex\\Orlavex Free Image Editor.lnk" + 1,
              "a composed path must never be cut short");

// The narrow path names the known folder only when it is the exact conversion of the wide one:
// with a letter the code page best-fits it names a look-alike folder, which may exist and hold
// someone else's files under the product's names.
static bool NarrowNamesFolder(int csidl, const char* folder) {
    WCHAR wide[MAX_PATH];
    char exact[MAX_PATH];
    return SHGetSpecialFolderPathW(NULL, wide, csidl, FALSE) && NarrowExactly(wide, exact, sizeof exact) &&
           strcmp(exact, folder) == 0;
}

static bool LookUpFolder(int csidl, char* folder, int* outcome) {
    folder[0] = '\0';
    BOOL found = SHGetSpecialFolderPathA(NULL, folder, csidl, FALSE);
    folder[MAX_PATH - 1] = '\0';
    if (found && folder[0] != '\0' && NarrowNamesFolder(csidl, folder)) return true;
    folder[0] = '\0';
    *outcome |= kUnknownFolderFailure;
    return false;
}

// The one rule for a known folder we could not learn: its buffer is empty, nothing is composed
// from it (that would name the root of the current drive), and the step is skipped. Every path is
// written as a double-NUL list: "%c" with 0 gives the first NUL, the formatting's end the second.
static bool Compose(char* out, size_t size, const char* knownFolder, const char* below) {
    if (knownFolder[0] == '\0') return false;
    FormatText(out, size, "%s\\%s%c", knownFolder, below, 0);
    return true;
}

static void DeleteFileBelow(const char* knownFolder, const char* below) {
    char path[kComposedPathSize];
    if (Compose(path, sizeof path, knownFolder, below)) DeleteProductFile(path);
}

static void DeleteProductFolder(const char* knownFolder, int* outcome) {
    char path[kComposedPathSize];
    if (!Compose(path, sizeof path, knownFolder, kMakerFolder)) return;
    if (IsLink(path)) {
        *outcome |= kThroughLinkFailure;
        return;
    }
    Compose(path, sizeof path, knownFolder, kProductFolder);
    DeleteTree(path, outcome);
}

// A maker folder goes only when nothing but "." and ".." is left in it: what else is there belongs
// to another product of the maker.
static void DeleteMakerFolderIfEmpty(const char* knownFolder, int* outcome) {
    char path[kComposedPathSize];
    if (!Compose(path, sizeof path, knownFolder, kMakerSearch) || !ProbeFolderEmpty(path)) return;
    Compose(path, sizeof path, knownFolder, kMakerFolder);
    DeleteTree(path, outcome);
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

// The Plus edition is there when its executable (file or folder) is found. Whenever the edition
// cannot be learnt, what the Plus edition shares is kept and the user is told. The search that
// found it stays open until *plusSearch is closed by the caller.
static Edition ProbeEdition(const char* programFiles, HANDLE* plusSearch, int* outcome) {
    *plusSearch = INVALID_HANDLE_VALUE;
    char probe[kComposedPathSize];
    if (!Compose(probe, sizeof probe, programFiles, kPlusExe)) return kUnknown;
    if (ToWidePath(probe)) {
        WIN32_FIND_DATAW found;
        *plusSearch = FindFirstEntry(g_widePath, &found);
        if (*plusSearch != INVALID_HANDLE_VALUE) return kWithPlus;
        DWORD why = GetLastError();
        if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) return kFreeAlone;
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

    HANDLE plusSearch;
    Edition edition = ProbeEdition(programFiles, &plusSearch, &outcome);

    DeleteFileBelow(desktop, kShortcut);
    DeleteFileBelow(programs, kShortcut);

    if (edition == kFreeAlone) {
        DeleteProductFolder(programs, &outcome);
        DeleteProductFolder(programFiles, &outcome);
        DeleteMakerFolderIfEmpty(programs, &outcome);
        DeleteMakerFolderIfEmpty(programFiles, &outcome);
        DeleteSubkey(HKEY_CURRENT_USER, kMakerUserKey, KEY_SET_VALUE, kProductUserKey);
    } else {
        if (plusSearch != INVALID_HANDLE_VALUE) FindClose(plusSearch);
        DeleteFileBelow(programs, kMenuShortcut);
        DeleteFileBelow(programFiles, kFreeExe);
        DeleteFileBelow(programFiles, kUninstaller);
    }

    // Without the program-files folder nothing of the program was even tried: the entry is the
    // user's way back to this uninstaller, so it stays.
    if (programFiles[0] != '\0') DeleteSubkey(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_READ | KEY_WRITE, kUninstallEntry);
    return outcome;
}

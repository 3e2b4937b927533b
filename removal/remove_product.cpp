#include <cstdio>

#include "removal/removal.h"

namespace {

const char kMaker[] = "Kestrune";
const char kProduct[] = "Orlavex";
const char kMakerUserKey[] = "Software\\Kestrune";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kUninstallEntry[] = "Orlavex Free Image Editor";

// A known folder we could not learn: nothing is composed from it, and the user is told.
const int kUnknownFolderFailure = ERROR_PATH_NOT_FOUND;
// The Plus edition's presence could not be learnt: the shared parts stay, and the user is told.
const int kUnknownEditionFailure = ERROR_ACCESS_DENIED;

// A known folder (under MAX_PATH) with the longest fixed part composed after it, the product's
// Start-menu shortcut, and the second NUL of a list.
const size_t kComposedPathSize = 460;
static_assert(kComposedPathSize >= MAX_PATH + sizeof "\\Kestrune\\Orlavex\\Orlavex Free Image Editor.lnk" + 1,
              "a composed path must never be cut short");

bool LookUpFolder(int csidl, char* folder) {
    folder[0] = '\0';
    BOOL found = SHGetSpecialFolderPathA(NULL, folder, csidl, FALSE);
    folder[MAX_PATH - 1] = '\0';
    return found && folder[0] != '\0';
}

// The registry steps' results never count: the files are what the user can see.
void DeleteSubkey(HKEY root, const char* keyPath, REGSAM access, const char* subkey) {
    HKEY key;
    if (RegOpenKeyExA(root, keyPath, 0, access, &key) != ERROR_SUCCESS) return;
    SHDeleteKeyA(key, subkey);
    RegCloseKey(key);
}

// A maker folder goes only when nothing but "." and ".." is left in it: what else is there belongs
// to another product of the maker.
void DeleteMakerFolderIfEmpty(const char* knownFolder, int* outcome) {
    char path[kComposedPathSize];
    snprintf(path, sizeof path, "%s\\%s\\*.*", knownFolder, kMaker);
    if (!ProbeFolderEmpty(path)) return;
    snprintf(path, sizeof path, "%s\\%s%c", knownFolder, kMaker, 0);
    DeleteTree(path, outcome);
}

}  // namespace

int RemoveProduct(void) {
    int outcome = 0;
    char programs[MAX_PATH], programFiles[MAX_PATH], desktop[MAX_PATH];
    bool havePrograms = LookUpFolder(CSIDL_COMMON_PROGRAMS, programs);
    bool haveProgramFiles = LookUpFolder(CSIDL_PROGRAM_FILES, programFiles);
    bool haveDesktop = LookUpFolder(CSIDL_COMMON_DESKTOPDIRECTORY, desktop);
    if (!havePrograms || !haveProgramFiles || !haveDesktop) outcome |= kUnknownFolderFailure;

    // Double-NUL lists: "%c" with 0 writes the first NUL, the formatting's own end the second.
    char menuPath[kComposedPathSize], programPath[kComposedPathSize];
    char plusProbe[kComposedPathSize], shortcut[kComposedPathSize];
    snprintf(menuPath, sizeof menuPath, "%s\\%s\\%s%c", programs, kMaker, kProduct, 0);
    snprintf(programPath, sizeof programPath, "%s\\%s\\%s%c", programFiles, kMaker, kProduct, 0);
    snprintf(plusProbe, sizeof plusProbe, "%s\\%s\\%s\\OrlavexPlus.exe", programFiles, kMaker, kProduct);

    // Whenever the edition is unknown (no program-files folder, or a probe that failed for another
    // reason than the file's absence), keep what the Plus edition shares and tell the user.
    HANDLE plusSearch = INVALID_HANDLE_VALUE;
    bool plusPresent = true;
    if (haveProgramFiles) {
        WIN32_FIND_DATAA found;
        plusSearch = FindFirstFileA(plusProbe, &found);
        if (plusSearch == INVALID_HANDLE_VALUE) {
            DWORD why = GetLastError();
            plusPresent = why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND;
            if (plusPresent) outcome |= kUnknownEditionFailure;
        }
    }

    if (haveDesktop) {
        snprintf(shortcut, sizeof shortcut, "%s\\Orlavex Free Image Editor.lnk", desktop);
        DeleteFileA(shortcut);
    }
    if (havePrograms) {
        snprintf(shortcut, sizeof shortcut, "%s\\Orlavex Free Image Editor.lnk", programs);
        DeleteFileA(shortcut);
    }

    if (plusPresent) {
        if (plusSearch != INVALID_HANDLE_VALUE) FindClose(plusSearch);
        if (havePrograms) {
            snprintf(menuPath, sizeof menuPath, "%s\\%s\\%s\\Orlavex Free Image Editor.lnk", programs, kMaker,
                     kProduct);
            DeleteFileA(menuPath);
        }
        if (haveProgramFiles) {
            snprintf(programPath, sizeof programPath, "%s\\%s\\%s\\OrlavexFree.exe", programFiles, kMaker, kProduct);
            DeleteFileA(programPath);
            snprintf(programPath, sizeof programPath, "%s\\%s\\%s\\UninstallFree.exe", programFiles, kMaker, kProduct);
            DeleteFileA(programPath);
        }
    } else {
        if (havePrograms) DeleteTree(menuPath, &outcome);
        DeleteTree(programPath, &outcome);
        if (havePrograms) DeleteMakerFolderIfEmpty(programs, &outcome);
        DeleteMakerFolderIfEmpty(programFiles, &outcome);
        DeleteSubkey(HKEY_CURRENT_USER, kMakerUserKey, KEY_SET_VALUE, kProduct);
    }

    DeleteSubkey(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_READ | KEY_WRITE, kUninstallEntry);
    return outcome;
}

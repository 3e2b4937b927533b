// RemoveProduct against a real installation laid out in the Wine prefix: files in the
// prefix's known folders, keys in its registry, then what is left afterwards.
//
//   removal_wine_test [full|plus|others|locked]   one scenario, or all of them
//   removal_wine_test hold FILE READY RELEASE      (internal) holds FILE open without delete
//                                                  sharing, sets event READY, waits for RELEASE
//
// Prints one "ok - ..." / "not ok - ..." line per check and a summary line; exits non-zero when
// any check failed. Each scenario starts and ends with the test's own traces removed: the two
// "Kestrune" folders, the two shortcuts outside them, the per-user key "Software\Kestrune" and
// the installed-programs entry. Nothing else of the prefix is touched.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "removal/removal.h"

namespace {

// ---- The machine: known folders, files and keys -------------------------------------------

enum Base { kPrograms, kProgramFiles, kDesktop, kUser, kMachine };

std::string gFolder[3];  // kPrograms, kProgramFiles, kDesktop, as a 32-bit program sees them

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kEntryKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orlavex Free Image Editor";

bool LookUpFolders() {
    const int ids[3] = {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAM_FILES, CSIDL_COMMON_DESKTOPDIRECTORY};
    for (int i = 0; i < 3; ++i) {
        char path[MAX_PATH] = "";
        // FALSE: a missing known folder is the prefix's fault, not ours to create.
        if (!SHGetSpecialFolderPathA(NULL, path, ids[i], FALSE) || path[0] == '\0') return false;
        gFolder[i] = path;
    }
    return true;
}

HKEY RootOf(Base base) {
    return base == kUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

std::string FullPath(Base base, const char* path) {
    if (base == kUser) return std::string("HKCU\\") + path;
    if (base == kMachine) return std::string("HKLM\\") + path;
    return gFolder[base] + "\\" + path;
}

bool FileThere(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool KeyThere(Base base, const char* key, const char* value) {
    HKEY open;
    if (RegOpenKeyExA(RootOf(base), key, 0, KEY_READ, &open) != ERROR_SUCCESS) return false;
    bool there = value == nullptr || RegQueryValueExA(open, value, NULL, NULL, NULL, NULL) == ERROR_SUCCESS;
    RegCloseKey(open);
    return there;
}

bool MakeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, path.c_str(), (DWORD)path.size(), &written, NULL) && written == path.size();
    return CloseHandle(file) && ok;
}

bool MakeKey(Base base, const char* key, const char* value) {
    HKEY open;
    if (RegCreateKeyExA(RootOf(base), key, 0, NULL, 0, KEY_WRITE, NULL, &open, NULL) != ERROR_SUCCESS) return false;
    bool ok = value == nullptr ||
              RegSetValueExA(open, value, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1) == ERROR_SUCCESS;
    RegCloseKey(open);
    return ok;
}

// Our own tree removal, independent of the shell delete under test.
bool RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return !FileThere(folder);
    bool ok = true;
    do {
        if (strcmp(entry.cFileName, ".") == 0 || strcmp(entry.cFileName, "..") == 0) continue;
        std::string path = folder + "\\" + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok = RemoveTree(path) && ok;
        else
            ok = DeleteFileA(path.c_str()) && ok;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return RemoveDirectoryA(folder.c_str()) && ok;
}

bool RemoveFile(const std::string& path) {
    return DeleteFileA(path.c_str()) || !FileThere(path);
}

bool RemoveKey(Base base, const char* key) {
    LSTATUS result = RegDeleteTreeA(RootOf(base), key);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

// The tops of what the layout makes; everything else it makes lies inside them.
bool RemoveOurTraces() {
    bool ok = RemoveTree(FullPath(kPrograms, "Kestrune"));
    ok = RemoveTree(FullPath(kProgramFiles, "Kestrune")) && ok;
    ok = RemoveFile(FullPath(kPrograms, "Orlavex Free Image Editor.lnk")) && ok;
    ok = RemoveFile(FullPath(kDesktop, "Orlavex Free Image Editor.lnk")) && ok;
    ok = RemoveKey(kUser, "Software\\Kestrune") && ok;
    return RemoveKey(kMachine, kEntryKey) && ok;
}

// ---- The installation, and what each scenario expects of it --------------------------------

enum Kind { kDir, kFile, kKey, kValue };
enum Expect { kAbsent, kGone, kKept };  // kAbsent: not laid out in that scenario

enum Column { kFull, kPlus, kOthers, kLocked, kColumns };

struct Item {
    Expect expect[kColumns];
    Kind kind;
    Base base;
    const char* path;             // folder or file below the base folder, or a key below the root
    const char* value = nullptr;  // kValue only: the value's name (its data is the same text)
};

const Expect A = kAbsent, G = kGone, K = kKept;

// What each scenario lays out and expects afterwards; parents come before their children.
// In the locked scenario Orlavex.ini is held open. Wine's shell delete walks the program folder in
// case-insensitive order ("Help", "license.txt", "Orlavex.ini", "OrlavexFree.exe",
// "UninstallFree.exe") and stops at the held file: what comes before it is gone, the rest and the
// folder stay, and so does the maker's program-files folder, which is not empty then.
const Item kItems[] = {
    // {full, plus, others, locked}
    {{G, G, G, G}, kFile, kDesktop, "Orlavex Free Image Editor.lnk"},
    {{G, G, G, G}, kFile, kPrograms, "Orlavex Free Image Editor.lnk"},
    {{G, K, K, G}, kDir, kPrograms, "Kestrune"},
    {{G, K, G, G}, kDir, kPrograms, "Kestrune\\Orlavex"},
    {{G, G, G, G}, kFile, kPrograms, "Kestrune\\Orlavex\\Orlavex Free Image Editor.lnk"},
    {{G, K, G, G}, kFile, kPrograms, "Kestrune\\Orlavex\\Orlavex Help.lnk"},
    {{G, K, K, K}, kDir, kProgramFiles, "Kestrune"},
    {{G, K, G, K}, kDir, kProgramFiles, "Kestrune\\Orlavex"},
    {{G, K, G, G}, kDir, kProgramFiles, "Kestrune\\Orlavex\\Help"},
    {{G, K, G, G}, kFile, kProgramFiles, "Kestrune\\Orlavex\\Help\\index.html"},
    {{G, K, G, G}, kFile, kProgramFiles, "Kestrune\\Orlavex\\license.txt"},
    {{A, A, A, K}, kFile, kProgramFiles, "Kestrune\\Orlavex\\Orlavex.ini"},
    {{G, G, G, K}, kFile, kProgramFiles, "Kestrune\\Orlavex\\OrlavexFree.exe"},
    {{A, K, A, A}, kFile, kProgramFiles, "Kestrune\\Orlavex\\OrlavexPlus.exe"},
    {{G, G, G, K}, kFile, kProgramFiles, "Kestrune\\Orlavex\\UninstallFree.exe"},
    // Another product of the same maker, and files of the maker's own.
    {{A, A, K, A}, kDir, kPrograms, "Kestrune\\Pictoral"},
    {{A, A, K, A}, kFile, kPrograms, "Kestrune\\Pictoral\\Pictoral.lnk"},
    {{A, A, K, A}, kFile, kPrograms, "Kestrune\\Kestrune on the Web.lnk"},
    {{A, A, K, A}, kFile, kPrograms, "Kestrune\\Readme.txt"},
    {{A, A, K, A}, kDir, kProgramFiles, "Kestrune\\Pictoral"},
    {{A, A, K, A}, kFile, kProgramFiles, "Kestrune\\Pictoral\\Pictoral.exe"},
    {{A, A, K, A}, kFile, kProgramFiles, "Kestrune\\Readme.txt"},
    // The maker's key stays in every case; the product's subkey goes with the whole product.
    {{K, K, K, K}, kKey, kUser, "Software\\Kestrune"},
    {{K, K, K, K}, kValue, kUser, "Software\\Kestrune", "Language"},
    {{G, K, G, G}, kKey, kUser, "Software\\Kestrune\\Orlavex"},
    {{G, K, G, G}, kValue, kUser, "Software\\Kestrune\\Orlavex", "Version"},
    {{G, K, G, G}, kValue, kUser, "Software\\Kestrune\\Orlavex", "LastFolder"},
    {{G, K, G, G}, kKey, kUser, "Software\\Kestrune\\Orlavex\\Recent"},
    {{G, K, G, G}, kValue, kUser, "Software\\Kestrune\\Orlavex\\Recent", "File1"},
    {{G, G, G, G}, kKey, kMachine, kEntryKey},
    {{G, G, G, G}, kValue, kMachine, kEntryKey, "DisplayName"},
    {{G, G, G, G}, kValue, kMachine, kEntryKey, "UninstallString"},
};

struct Scenario {
    const char* name;
    Column column;
    const char* held;  // a file below the program-files folder held open by a second process
};

const Scenario kScenarios[] = {
    {"full", kFull, nullptr},
    {"plus", kPlus, nullptr},
    {"others", kOthers, nullptr},
    {"locked", kLocked, "Kestrune\\Orlavex\\Orlavex.ini"},
};

std::string Describe(const Item& item) {
    std::string text = FullPath(item.base, item.path);
    if (item.kind == kValue) text += std::string(" [") + item.value + "]";
    return text;
}

bool ItemThere(const Item& item) {
    if (item.kind == kKey || item.kind == kValue) return KeyThere(item.base, item.path, item.value);
    return FileThere(FullPath(item.base, item.path));
}

bool MakeItem(const Item& item) {
    switch (item.kind) {
        case kDir:
            return CreateDirectoryA(FullPath(item.base, item.path).c_str(), NULL) != 0;
        case kFile:
            return MakeFile(FullPath(item.base, item.path));
        default:
            return MakeKey(item.base, item.path, item.value);
    }
}

// ---- Checks ----------------------------------------------------------------------------------

int gPassed = 0, gFailed = 0;

void Check(bool ok, const char* format, ...) {
    char line[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    printf("%s - %s\n", ok ? "ok" : "not ok", line);
    fflush(stdout);
    ++(ok ? gPassed : gFailed);
}

// The items of one expectation that are not in the expected state, named for the failure line.
std::string Misfits(Column column, Expect expect) {
    std::string misfits;
    for (const Item& item : kItems) {
        if (item.expect[column] != expect || ItemThere(item) == (expect == kKept)) continue;
        misfits += (misfits.empty() ? ": " : "; ") + Describe(item);
    }
    return misfits;
}

// ---- The second process that holds a file open -----------------------------------------------

int HoldFile(const char* path, const char* readyName, const char* releaseName) {
    // FILE_SHARE_READ only: the file can be neither deleted nor renamed while we hold it.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, readyName);
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, releaseName);
    if (file == INVALID_HANDLE_VALUE || ready == NULL || release == NULL) return 2;
    SetEvent(ready);
    WaitForSingleObject(release, 120000);
    CloseHandle(file);
    return 0;
}

struct Holder {
    PROCESS_INFORMATION process = {};
    HANDLE release = NULL;
};

bool StartHolder(const std::string& path, Holder* holder) {
    char self[MAX_PATH];
    GetModuleFileNameA(NULL, self, sizeof self);
    char readyName[64], releaseName[64];
    snprintf(readyName, sizeof readyName, "RemovalWineTestReady%lu", GetCurrentProcessId());
    snprintf(releaseName, sizeof releaseName, "RemovalWineTestRelease%lu", GetCurrentProcessId());
    HANDLE ready = CreateEventA(NULL, TRUE, FALSE, readyName);
    holder->release = CreateEventA(NULL, TRUE, FALSE, releaseName);
    std::string line = std::string("\"") + self + "\" hold \"" + path + "\" " + readyName + " " + releaseName;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    bool started =
        ready && holder->release &&
        CreateProcessA(NULL, commandLine.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &holder->process);
    // Ready, or the holder ended without getting there.
    HANDLE waitFor[2] = {ready, holder->process.hProcess};
    bool held = started && WaitForMultipleObjects(2, waitFor, FALSE, 30000) == WAIT_OBJECT_0;
    if (ready) CloseHandle(ready);
    return held;
}

void StopHolder(Holder* holder) {
    if (holder->release) SetEvent(holder->release);
    if (holder->process.hProcess) {
        WaitForSingleObject(holder->process.hProcess, 30000);
        CloseHandle(holder->process.hProcess);
        CloseHandle(holder->process.hThread);
    }
    if (holder->release) CloseHandle(holder->release);
}

// ---- Scenarios -------------------------------------------------------------------------------

// Lays out the scenario's installation from a clean state; false (and a failed check) when the
// prefix does not let us.
bool LayOut(const Scenario& scenario) {
    if (!RemoveOurTraces()) {
        Check(false, "%s: set-up: earlier traces could not be removed", scenario.name);
        return false;
    }
    for (const Item& item : kItems) {
        if (item.expect[scenario.column] == kAbsent || MakeItem(item)) continue;
        Check(false, "%s: set-up: could not make %s", scenario.name, Describe(item).c_str());
        return false;
    }
    return true;
}

void Run(const Scenario& scenario) {
    if (LayOut(scenario)) {
        Holder holder;
        bool held = scenario.held == nullptr || StartHolder(FullPath(kProgramFiles, scenario.held), &holder);
        if (!held) {
            Check(false, "%s: set-up: a second process could not hold %s open", scenario.name, scenario.held);
        } else {
            int outcome = RemoveProduct();
            if (scenario.held)
                Check(outcome != 0, "%s: outcome is non-zero (%d)", scenario.name, outcome);
            else
                Check(outcome == 0, "%s: outcome is 0 (%d)", scenario.name, outcome);
            std::string gone = Misfits(scenario.column, kGone), kept = Misfits(scenario.column, kKept);
            Check(gone.empty(), "%s: what was to go is gone%s%s", scenario.name, gone.empty() ? "" : ", still there",
                  gone.c_str());
            Check(kept.empty(), "%s: what was to stay is there%s%s", scenario.name, kept.empty() ? "" : ", missing",
                  kept.c_str());
        }
        StopHolder(&holder);
    }
    if (!RemoveOurTraces()) Check(false, "%s: clean-up: traces left in the prefix", scenario.name);
}

// The parents that the layout builds on; we never make them, so a prefix without them is reported.
bool PrefixReady() {
    for (const std::string& folder : gFolder)
        if (!FileThere(folder)) return false;
    return KeyThere(kUser, "Software", nullptr) && KeyThere(kMachine, kUninstallKey, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && strcmp(argv[1], "hold") == 0) return HoldFile(argv[2], argv[3], argv[4]);

    const Scenario* only = nullptr;
    if (argc == 2) {
        for (const Scenario& scenario : kScenarios)
            if (strcmp(argv[1], scenario.name) == 0) only = &scenario;
        if (only == nullptr) {
            fprintf(stderr, "usage: removal_wine_test [full|plus|others|locked]\n");
            return 2;
        }
    } else if (argc != 1) {
        fprintf(stderr, "usage: removal_wine_test [full|plus|others|locked]\n");
        return 2;
    }

    if (!LookUpFolders() || !PrefixReady()) {
        Check(false, "set-up: the prefix lacks a known folder or the installed-programs key");
    } else {
        printf("# programs: %s\n# program files: %s\n# desktop: %s\n", gFolder[kPrograms].c_str(),
               gFolder[kProgramFiles].c_str(), gFolder[kDesktop].c_str());
        for (const Scenario& scenario : kScenarios)
            if (only == nullptr || only == &scenario) Run(scenario);
    }
    printf("removal: %d passed, %d failed\n", gPassed, gFailed);
    return gFailed == 0 ? 0 : 1;
}

// The machine layer under Wine: real calls in the prefix's known folders, temporary folder and
// registry. Second processes are the runner itself started with an internal mode.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tables/machine.h"
#include "tests/tables/wide.h"

// After windows.h, which the machine layer's header brings.
#include <sddl.h>

namespace machine {

namespace {

std::vector<std::string> g_tops;
std::string g_run = "tables";
std::vector<std::pair<HKEY, std::string>> g_topKeys;
std::vector<std::pair<HKEY, std::string>> g_keyLinks;
int g_events = 0;

std::string KnownFolder(int csidl) {
    char path[MAX_PATH] = "";
    // FALSE: a missing known folder is the prefix's fault, not ours to create.
    if (!SHGetSpecialFolderPathA(NULL, path, csidl, FALSE)) return "";
    return path;
}

// The Unix path of a Windows path, from Wine's own kernel32 export (absent on Windows). The last
// part is appended as it is (Wine keeps Unix names in UTF-8): it may be a name that Win32 rewrites.
std::string UnixPath(const std::string& path) {
    typedef char*(__cdecl * ToUnix)(const WCHAR*);
    ToUnix toUnix = (ToUnix)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
    size_t cut = path.rfind('\\');
    std::string folder = cut == std::string::npos || cut < 3 ? path : path.substr(0, cut);
    if (!toUnix) return "";
    char* unix = toUnix(WideOf(folder).c_str());
    if (!unix) return "";
    std::string out = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return folder == path ? out : out + "/" + path.substr(cut + 1);
}

// Runs a shell script on the Unix side. Wine starts Unix programs but gives no handle to wait on,
// so the script leaves a file when it is done, and we wait for that.
bool RunUnix(const std::string& script) {
    std::string done = Scratch() + "-done";
    DeleteFileA(done.c_str());
    std::string unixDone = UnixPath(done);
    if (unixDone.empty()) return false;
    std::string line = "/bin/sh -c \"" + script + "; : > '" + unixDone + "'\"";
    // Wide, so that names outside the code page reach the script as written.
    WideString commandLine = WideOf(line);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The handles Wine fills in for a Unix program are no handles of ours: closing them closes
    // whatever else has that value.
    if (!CreateProcessW(NULL, &commandLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return false;
    for (int waited = 0; waited < 10000; waited += 10) {
        if (GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES) return DeleteFileA(done.c_str()) != 0;
        Sleep(10);
    }
    return false;
}

// Our own removal, independent of the shell delete the rows look at: rm does not follow links,
// and only removes what lies inside the prefix's drive C.
bool RemoveAll(const std::vector<std::string>& paths) {
    std::string drive = UnixPath("C:\\"), script = "rm -rf";
    if (drive.size() < 2) return false;
    for (const std::string& path : paths) {
        std::string unix = UnixPath(path);
        if (unix.size() <= drive.size() || unix.compare(0, drive.size(), drive) != 0 ||
            unix.find('\'') != std::string::npos)
            return false;
        script += " '" + unix + "'";
    }
    return RunUnix(script);
}

std::string EventName() {
    char name[64];
    snprintf(name, sizeof name, "TablesRunner%lu_%d", GetCurrentProcessId(), ++g_events);
    return name;
}

// Starts the runner (or a copy of it) with an internal mode and, unless told not to, waits until
// it says it is ready.
struct Started {
    PROCESS_INFORMATION process = {};
    HANDLE release = NULL;
};
std::vector<Started> g_started;

int StartRunner(const std::string& program,
                const std::string& folder,
                const std::string& arguments,
                bool waitReady = true,
                DWORD flags = 0) {
    std::string readyName = EventName(), releaseName = EventName();
    HANDLE ready = CreateEventA(NULL, TRUE, FALSE, readyName.c_str());
    Started started;
    started.release = CreateEventA(NULL, TRUE, FALSE, releaseName.c_str());
    std::string line = "\"" + program + "\" " + arguments + " " + readyName + " " + releaseName;
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    bool ok = ready && started.release &&
              CreateProcessA(program.c_str(), commandLine.data(), NULL, NULL, FALSE, flags, NULL,
                             folder.empty() ? NULL : folder.c_str(), &startup, &started.process);
    // Ready, or the child ended without getting there.
    HANDLE waitFor[2] = {ready, started.process.hProcess};
    ok = ok && (!waitReady || WaitForMultipleObjects(2, waitFor, FALSE, 30000) == WAIT_OBJECT_0);
    if (ready) CloseHandle(ready);
    g_started.push_back(started);
    if (!ok) {
        Release((int)g_started.size());
        return 0;
    }
    return (int)g_started.size();
}

}  // namespace

bool OnWine() {
    return true;
}

void RemoveOnFresh(const std::string& path) {
    for (const std::string& top : g_tops)
        if (top == path) return;
    g_tops.push_back(path);
}
void RemoveKeyOnFresh(HKEY root, const std::string& key) {
    for (const auto& top : g_topKeys)
        if (top.first == root && top.second == key) return;
    g_topKeys.push_back({root, key});
}

// The registry's own name of a key, as a link's SymbolicLinkValue holds it: the user's hive by the
// token's SID; a 32-bit program on a 64-bit system has its HKLM\Software in WOW6432Node.
std::string RegistryName(HKEY root, const std::string& key) {
    if (root == HKEY_CURRENT_USER) {
        HANDLE token;
        BYTE user[256];
        DWORD size = 0;
        char* sid = NULL;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "";
        bool ok = GetTokenInformation(token, TokenUser, user, sizeof user, &size) &&
                  ConvertSidToStringSidA(((TOKEN_USER*)user)->User.Sid, &sid);
        CloseHandle(token);
        if (!ok) return "";
        std::string name = std::string("\\Registry\\User\\") + sid + "\\" + key;
        LocalFree(sid);
        return name;
    }
    BOOL wow64 = FALSE;
    const std::string software = "Software\\";
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64 && key.compare(0, software.size(), software) == 0)
        return "\\Registry\\Machine\\Software\\WOW6432Node\\" + key.substr(software.size());
    return "\\Registry\\Machine\\" + key;
}

// NtDeleteKey on the link opened as itself: the link goes, its target stays.
bool RemoveKeyLink(HKEY root, const std::string& key) {
    typedef LONG(WINAPI * DeleteKeyFn)(HANDLE);
    DeleteKeyFn deleteKey = (DeleteKeyFn)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey");
    HKEY link;
    LSTATUS opened = RegOpenKeyExW(root, WideOf(key).c_str(), REG_OPTION_OPEN_LINK, KEY_READ | DELETE, &link);
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    bool removed = deleteKey && deleteKey(link) == 0;
    RegCloseKey(link);
    return removed;
}

bool Fresh(std::string* why) {
    bool ok = true;
    for (const auto& link : g_keyLinks) {
        if (RemoveKeyLink(link.first, link.second)) continue;
        *why = "could not remove the registry link " + link.second;
        ok = false;
    }
    g_keyLinks.clear();
    std::vector<std::string> paths = g_tops;
    paths.push_back(Scratch());
    if (!RemoveAll(paths)) {
        *why = "could not remove the traces of earlier rows";
        ok = false;
    }
    for (const auto& top : g_topKeys) {
        LSTATUS result = RegDeleteTreeA(top.first, top.second.c_str());
        if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) continue;
        *why = "could not remove key " + top.second;
        ok = false;
    }
    if (!CreateDirectoryA(Scratch().c_str(), NULL)) {
        *why = "could not make " + Scratch();
        ok = false;
    }
    if (ProgramsFolder().empty() || ProgramFilesFolder().empty() || DesktopFolder().empty()) {
        *why = "the prefix lacks a known folder";
        ok = false;
    }
    return ok;
}

std::string ProgramsFolder() {
    return KnownFolder(CSIDL_COMMON_PROGRAMS);
}
std::string ProgramFilesFolder() {
    return KnownFolder(CSIDL_PROGRAM_FILES);
}
std::string DesktopFolder() {
    return KnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
}
std::string Scratch() {
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    return std::string(temp) + g_run;
}
void NameScratch(const std::string& run) {
    g_run = "tables-" + run;
}

bool MakeFolder(const std::string& path) {
    if (Exists(path)) return true;
    size_t cut = path.rfind('\\');
    if (cut != std::string::npos && cut > 2 && !MakeFolder(path.substr(0, cut))) return false;
    return CreateDirectoryW(Literal(path).c_str(), NULL) != 0;
}

bool MakeFile(const std::string& path) {
    size_t cut = path.rfind('\\');
    if (cut != std::string::npos && !MakeFolder(path.substr(0, cut))) return false;
    HANDLE file = CreateFileW(Literal(path).c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, path.c_str(), (DWORD)path.size(), &written, NULL) && written == path.size();
    return CloseHandle(file) && ok;
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(Literal(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeKey(HKEY root, const std::string& key, const std::string& value, DWORD type) {
    HKEY open;
    if (RegCreateKeyExW(root, WideOf(key).c_str(), 0, NULL, 0, KEY_WRITE, NULL, &open, NULL) != ERROR_SUCCESS)
        return false;
    WideString name = WideOf(value);
    DWORD one = 1;
    bool dword = type == REG_DWORD;
    bool ok = value.empty() ||
              RegSetValueExW(open, name.c_str(), 0, type, dword ? (const BYTE*)&one : (const BYTE*)name.c_str(),
                             dword ? sizeof one : (DWORD)(name.size() + 1) * sizeof(WCHAR)) == ERROR_SUCCESS;
    RegCloseKey(open);
    return ok;
}

bool KeyThere(HKEY root, const std::string& key, const std::string& value) {
    HKEY open;
    if (RegOpenKeyExW(root, WideOf(key).c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS) return false;
    bool there =
        value.empty() || RegQueryValueExW(open, WideOf(value).c_str(), NULL, NULL, NULL, NULL) == ERROR_SUCCESS;
    RegCloseKey(open);
    return there;
}

bool MakeKeyLink(HKEY root, const std::string& key, HKEY targetRoot, const std::string& target) {
    size_t cut = key.rfind('\\');
    WideString name = WideOf(RegistryName(targetRoot, target));
    if (cut == std::string::npos || name.empty() || !MakeKey(root, key.substr(0, cut), "")) return false;
    HKEY link;
    DWORD disposition = 0;
    if (RegCreateKeyExW(root, WideOf(key).c_str(), 0, NULL, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS, NULL, &link,
                        &disposition) != ERROR_SUCCESS)
        return false;
    if (disposition == REG_CREATED_NEW_KEY) g_keyLinks.push_back({root, key});
    // The registry's name in UTF-16, without a terminator.
    bool ok = disposition == REG_CREATED_NEW_KEY &&
              RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, (const BYTE*)name.c_str(),
                             (DWORD)name.size() * sizeof(WCHAR)) == ERROR_SUCCESS;
    RegCloseKey(link);
    // Opened through, it leads to the target.
    return ok && KeyThere(root, key, "");
}

int Hold(const std::string& path, bool shareDelete) {
    return StartRunner(RunnerPath(), "", std::string(shareDelete ? "hold-sharing" : "hold") + " \"" + path + "\"");
}

void Release(int token) {
    if (token <= 0 || token > (int)g_started.size()) return;
    Started& started = g_started[token - 1];
    if (started.release) {
        SetEvent(started.release);
        CloseHandle(started.release);
    }
    if (started.process.hProcess) {
        WaitForSingleObject(started.process.hProcess, 30000);
        CloseHandle(started.process.hProcess);
        CloseHandle(started.process.hThread);
    }
    started = Started();
}

void Pause(DWORD milliseconds) {
    Sleep(milliseconds);
}

std::string RunnerPath() {
    char self[MAX_PATH] = "";
    GetModuleFileNameA(NULL, self, sizeof self);
    return self;
}

bool Start(const std::string& program, const std::string& folder, ChildMode mode, Child* child, bool suspended) {
    // A pumping child is not waited for: the row's own idle wait is what looks at it.
    bool pump = mode == ChildMode::Pump;
    child->token =
        StartRunner(program, folder, pump ? "pump" : "idle", !pump && !suspended, suspended ? CREATE_SUSPENDED : 0);
    child->process = child->token ? g_started[child->token - 1].process.hProcess : NULL;
    if (suspended && child->token) child->thread = g_started[child->token - 1].process.hThread;
    return child->token != 0;
}

void End(Child* child) {
    Finish(child);
    Release(child->token);
    *child = Child();
}

void Finish(Child* child) {
    if (child->token <= 0 || child->token > (int)g_started.size()) return;
    // A child never resumed would not see its release; one that ended is not resumed.
    if (child->thread) ResumeThread(child->thread);
    child->thread = NULL;
    Started& started = g_started[child->token - 1];
    if (started.release) {
        SetEvent(started.release);
        CloseHandle(started.release);
        started.release = NULL;
    }
    if (started.process.hProcess) WaitForSingleObject(started.process.hProcess, 30000);
}

// Wine makes no link through Win32 (CreateSymbolicLinkA returns TRUE and makes nothing), so a
// Unix symlink inside the prefix's drive stands for one; Wine shows it as a link.
bool MakeFolderLink(const std::string& link, const std::string& target) {
    std::string unixLink = UnixPath(link), unixTarget = UnixPath(target);
    return !unixLink.empty() && !unixTarget.empty() && RunUnix("ln -s '" + unixTarget + "' '" + unixLink + "'") &&
           Exists(link);
}
bool MakeFileLink(const std::string& link, const std::string& target) {
    if (Exists(target)) return MakeFolderLink(link, target);
    // A link that leads nowhere (to a name that is not there, to itself, into a loop): Wine shows
    // nothing of it, so the Unix side tells whether it was made.
    std::string unixLink = UnixPath(link), unixTarget = UnixPath(target), made = Scratch() + "-link";
    std::string unixMade = UnixPath(made);
    if (unixLink.empty() || unixTarget.empty() || unixMade.empty()) return false;
    DeleteFileA(made.c_str());
    bool ran = RunUnix("ln -s '" + unixTarget + "' '" + unixLink + "' && test -L '" + unixLink + "' && : > '" +
                       unixMade + "'");
    return ran && DeleteFileA(made.c_str());
}

// ---- The runner's side of the second processes ------------------------------------------------

int RunChildMode(int argc, char** argv) {
    if (argc < 2) return -1;
    std::string mode = argv[1];
    bool hold = mode == "hold" || mode == "hold-sharing";
    if (!(hold && argc == 5) && !((mode == "idle" || mode == "pump") && argc == 4)) return -1;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[argc - 2]);
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[argc - 1]);
    if (ready == NULL || release == NULL) return 2;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (hold) {
        // Reading shared; writing and deletion only when asked, both: a holder that shares deletion
        // but not writing is told by the check's open.
        DWORD share = FILE_SHARE_READ | (mode == "hold-sharing" ? FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0);
        file = CreateFileA(argv[2], GENERIC_READ, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE) return 2;
    }
    if (mode == "pump") {
        MSG message;
        PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);  // makes the message queue
        SetEvent(ready);
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 60000) {
            if (MsgWaitForMultipleObjects(1, &release, FALSE, 1000, QS_ALLINPUT) == WAIT_OBJECT_0) break;
            while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        }
    } else {
        SetEvent(ready);
        WaitForSingleObject(release, 60000);
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 0;
}

}  // namespace machine

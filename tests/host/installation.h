// A Free installation laid out in the simulated machine, with other people's things around it, and
// the read-backs the removal tests share.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "removal/removal.h"

namespace installation {

const std::string kShortcut = "Orlavex Free Image Editor.lnk";
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::string kEntryKey = kUninstallKey + "\\Orlavex Free Image Editor";
const std::string kOtherEntryKey = kUninstallKey + "\\Brushwick Sketch Pad";
const std::string kMakerKey = "Software\\Kestrune";
const std::string kUserKey = "Software\\Kestrune\\Orlavex";

// The three known folders and every path of the product below them.
struct Folders {
    std::string programs = sim::kProgramsFolder;
    std::string programFiles = sim::kProgramFilesFolder;
    std::string desktop = sim::kDesktopFolder;

    std::string DesktopShortcut() const { return desktop + "\\" + kShortcut; }
    std::string ProgramsShortcut() const { return programs + "\\" + kShortcut; }
    std::string MenuMaker() const { return programs + "\\Kestrune"; }
    std::string MenuProduct() const { return MenuMaker() + "\\Orlavex"; }
    std::string MenuShortcut() const { return MenuProduct() + "\\" + kShortcut; }
    std::string FilesMaker() const { return programFiles + "\\Kestrune"; }
    std::string ProgramFolder() const { return FilesMaker() + "\\Orlavex"; }
    std::string FreeExe() const { return ProgramFolder() + "\\OrlavexFree.exe"; }
    std::string Uninstaller() const { return ProgramFolder() + "\\UninstallFree.exe"; }
    std::string PlusExe() const { return ProgramFolder() + "\\OrlavexPlus.exe"; }
};

// A folder path as long as a known folder can be (MAX_PATH - 1 characters), starting so.
inline std::string LongFolder(const std::string& start) {
    std::string path = start;
    while (path.size() < MAX_PATH - 1) path += path.size() % 40 == 0 ? '\\' : 'x';
    path.back() = 'z';
    return path;
}

// Which parts of the installation are on the machine; a product folder brings its maker folder.
struct Parts {
    bool desktopShortcut = true;
    bool programsShortcut = true;
    bool menuMaker = true;
    bool menuProduct = true;
    bool filesMaker = true;
    bool programFolder = true;
    bool makerKey = true;
    bool userKey = true;
    bool entry = true;
};

// None of the product's parts: a machine where it is not installed.
inline Parts NothingInstalled() {
    Parts none;
    none.desktopShortcut = none.programsShortcut = none.menuMaker = none.menuProduct = none.filesMaker = false;
    none.programFolder = none.makerKey = none.userKey = none.entry = false;
    return none;
}

// Things of the machine and of other products that no removal may touch.
inline void LayOutNeighbours(const Folders& f) {
    sim::AddFolder(f.programs);
    sim::AddFolder(f.programFiles);
    sim::AddFolder(f.desktop);
    sim::AddFile(f.desktop + "\\Notes.txt");
    sim::AddFile(f.desktop + "\\Orlavex Free Image Editor (old).lnk");
    sim::AddFile(f.programs + "\\Accessories\\Paint.lnk");
    sim::AddFile(f.programFiles + "\\Common Files\\shared.dll");
    sim::AddFile(f.programFiles + "\\Orlavex\\stray.txt");  // the product word outside the maker's folder
    sim::SetValue(HKEY_LOCAL_MACHINE, kOtherEntryKey, "DisplayName", "Brushwick Sketch Pad");
    sim::SetValue(HKEY_CURRENT_USER, "Software\\Brushwick", "Theme", "dark");
}

// A fresh machine with the known folders at f, the neighbours, and the given parts of a Free
// installation.
inline void LayOutFree(const Folders& f = Folders(), const Parts& parts = Parts()) {
    sim::Reset();
    sim::SetKnownFolder(CSIDL_COMMON_PROGRAMS, f.programs);
    sim::SetKnownFolder(CSIDL_PROGRAM_FILES, f.programFiles);
    sim::SetKnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY, f.desktop);
    LayOutNeighbours(f);
    if (parts.desktopShortcut) sim::AddFile(f.DesktopShortcut(), "shortcut");
    if (parts.programsShortcut) sim::AddFile(f.ProgramsShortcut(), "shortcut");
    if (parts.menuMaker) sim::AddFolder(f.MenuMaker());
    if (parts.menuProduct) {
        sim::AddFile(f.MenuShortcut(), "shortcut");
        sim::AddFile(f.MenuProduct() + "\\Read Me.lnk");
        sim::AddFile(f.MenuProduct() + "\\Uninstall Orlavex Free Image Editor.lnk");
    }
    if (parts.filesMaker) sim::AddFolder(f.FilesMaker());
    if (parts.programFolder) {
        sim::AddFile(f.FreeExe(), "MZ free");
        sim::AddFile(f.Uninstaller(), "MZ uninstall");
        sim::AddFile(f.ProgramFolder() + "\\readme.txt");
        sim::AddFile(f.ProgramFolder() + "\\plugins\\filters.dll");
        sim::AddFolder(f.ProgramFolder() + "\\samples");
    }
    if (parts.makerKey) sim::AddKey(HKEY_CURRENT_USER, kMakerKey);
    if (parts.userKey) {
        sim::SetValue(HKEY_CURRENT_USER, kUserKey, "Recent", "C:\\a.png");
        sim::SetValue(HKEY_CURRENT_USER, kUserKey + "\\Filters", "Sharpen", "2");
    }
    if (parts.entry) {
        sim::SetValue(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayName", "Orlavex Free Image Editor");
        sim::SetValue(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString", "UninstallFree.exe");
    }
}

// The machine as it is without any of the product: what a complete removal leaves.
inline std::vector<std::string> TreeWithoutProduct(const Folders& f = Folders()) {
    sim::Reset();
    LayOutNeighbours(f);
    return sim::Tree();
}

inline std::string RootName(const std::string& rendered) {
    if (rendered == std::to_string((long long)(intptr_t)HKEY_CURRENT_USER)) return "HKCU";
    if (rendered == std::to_string((long long)(intptr_t)HKEY_LOCAL_MACHINE)) return "HKLM";
    return rendered;
}

// One call as text, without what differs from run to run (buffer, record and key addresses), and
// handle values as the names given. A shell delete shows only its list; its other fields are
// checked on their own.
inline std::string Render(const sim::Call& call, const std::map<std::string, std::string>& names = {}) {
    std::vector<std::string> args = call.args;
    auto mark = [&](size_t i, const char* what) {
        if (i < args.size() && args[i] != "NULL") args[i] = what;
    };
    if (call.op == "SHGetSpecialFolderPathA") {
        args.erase(args.begin() + 1);
    } else if (call.op == "SHFileOperationA") {
        args = {args[2]};
    } else if (call.op == "RegOpenKeyExA") {
        args[0] = RootName(args[0]);
        args.pop_back();
    } else if (call.op == "SHDeleteKeyA" || call.op == "RegCloseKey") {
        args[0] = "key";
    } else if (call.op == "FindClose" || call.op == "FindNextFileA") {
        args[0] = args[0] == "-1" ? "INVALID_HANDLE_VALUE" : "search";
    } else if (call.op == "GetModuleFileNameA" || call.op == "GetTempPathA" || call.op == "GetModuleFileNameW" ||
               call.op == "GetTempPathW") {
        mark(1, "buffer");
    } else if (call.op == "WideCharToMultiByte") {
        mark(2, "buffer");
        mark(4, "buffer");
        mark(7, "&used");
    } else if (call.op == "GetTempFileNameA") {
        mark(3, "buffer");
    } else if (call.op == "ReadFile" || call.op == "WriteFile") {
        mark(1, "buffer");
        mark(3, "&count");
    } else if (call.op == "GetFileInformationByHandle") {
        mark(1, "&information");
    } else if (call.op == "DuplicateHandle") {
        mark(3, "&handle");
    } else if (call.op == "CreateProcessA") {
        mark(8, "&startup");
        mark(9, "&process");
    } else if (call.op == "MsgWaitForMultipleObjects") {
        mark(1, "&handles");
    }
    for (std::string& a : args) {
        auto it = names.find(a);
        if (it != names.end()) a = it->second;
    }
    std::string out = call.op + "(";
    for (size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + args[i];
    return out + ")";
}

// The calls of the given operations by process pid (0: every process), in the order made.
inline std::vector<std::string> Trace(std::initializer_list<const char*> ops,
                                      int pid = 0,
                                      const std::map<std::string, std::string>& names = {}) {
    std::set<std::string> wanted(ops.begin(), ops.end());
    std::vector<std::string> out;
    for (const sim::Call& call : sim::Calls())
        if (wanted.count(call.op) && (pid == 0 || call.pid == pid)) out.push_back(Render(call, names));
    return out;
}

// The lists of the shell deletes, in the order made.
inline std::vector<std::string> DeletedTrees() {
    std::vector<std::string> out;
    for (const sim::ShellRequest& request : sim::ShellRequests())
        for (const std::string& entry : request.from) out.push_back(entry);
    return out;
}

// No call may be given a path on the root of the current drive: that is what composing from a
// known folder that came back empty would make.
inline void ExpectNoDriveRootPath() {
    for (const sim::Call& call : sim::Calls())
        for (const std::string& arg : call.args)
            EXPECT_FALSE(!arg.empty() && arg[0] == '\\') << call.op << " was given a path on the drive root: " << arg;
}

// Every search that opened is closed once, no failed search's INVALID_HANDLE_VALUE is passed on,
// every key that opened is closed, and nothing is left open.
inline void ExpectHandlesClosed() {
    std::multiset<std::string> opened, closed;
    int keysOpened = 0;
    for (const sim::Call& call : sim::Calls()) {
        if (call.op == "FindFirstFileA" && call.result != -1) opened.insert(std::to_string(call.result));
        if (call.op == "FindClose") {
            EXPECT_NE("-1", call.args[0]) << "FindClose was given INVALID_HANDLE_VALUE";
            closed.insert(call.args[0]);
        }
        if (call.op == "RegOpenKeyExA" && call.result == ERROR_SUCCESS) ++keysOpened;
    }
    EXPECT_EQ(opened, closed) << "searches opened and searches closed differ";
    EXPECT_EQ(keysOpened, sim::CallCount("RegCloseKey"));
    EXPECT_EQ(0, sim::OpenHandleCount());
}

}  // namespace installation

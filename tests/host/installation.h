// The shared installation (tests/product/installation.inc) laid out in the simulated machine, and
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
#include "tests/product/product.h"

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

    // A file or folder entry of the shared list as a path below these folders.
    std::string PathOf(const std::string& entry) const {
        return product::PathOf(entry, programs, programFiles, desktop);
    }
};

// A folder path as long as a known folder can be (MAX_PATH - 1 characters), starting so.
inline std::string LongFolder(const std::string& start) {
    std::string path = start;
    while (path.size() < MAX_PATH - 1) path += path.size() % 40 == 0 ? '\\' : 'x';
    path.back() = 'z';
    return path;
}

// Which parts of the installation are on the machine; a product folder brings its maker folder,
// the per-user key the maker's key.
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

// Whether the parts lay out this entry of the installation or of its neighbours. Without the
// maker's key nothing is in it, not even the neighbours' values.
inline bool LaysOut(const Parts& parts, const std::string& entry) {
    using product::Below;
    if (Below(entry, "HKCU\\Software\\Kestrune\\Orlavex\\")) return parts.userKey;
    if (Below(entry, "HKCU\\Software\\Kestrune\\")) return parts.makerKey;
    if (Below(entry, "HKLM\\" + kEntryKey + "\\")) return parts.entry;
    if (Below(entry, "Programs\\Kestrune\\Orlavex\\")) return parts.menuProduct;
    if (Below(entry, "ProgramFiles\\Kestrune\\Orlavex\\")) return parts.programFolder;
    if (entry == "Programs\\Kestrune\\") return parts.menuMaker;
    if (entry == "ProgramFiles\\Kestrune\\") return parts.filesMaker;
    if (entry == "Desktop\\" + kShortcut) return parts.desktopShortcut;
    if (entry == "Programs\\" + kShortcut) return parts.programsShortcut;
    return true;
}

// One entry of the shared list on the simulated machine; a file's content is its own path.
inline void LayOutEntry(const Folders& f, const std::string& entry) {
    if (entry.compare(0, 5, "HKCU\\") == 0 || entry.compare(0, 5, "HKLM\\") == 0) {
        HKEY root = entry[2] == 'C' ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
        std::string key = entry.substr(5);
        size_t colon = key.find(':');
        if (colon != std::string::npos)
            sim::SetValue(root, key.substr(0, colon), key.substr(colon + 1), key.substr(colon + 1));
        else
            sim::AddKey(root, key.substr(0, key.size() - 1));
    } else if (entry.back() == '\\') {
        sim::AddFolder(f.PathOf(entry));
    } else {
        sim::AddFile(f.PathOf(entry), f.PathOf(entry));
    }
}

inline void LayOutEntries(const Folders& f, product::Part part, const Parts& parts = Parts()) {
    for (const std::string& entry : product::Entries(part))
        if (LaysOut(parts, entry)) LayOutEntry(f, entry);
}

// Things of the machine and of other products that no removal may touch.
inline void LayOutNeighbours(const Folders& f, const Parts& parts = Parts()) {
    sim::AddFolder(f.programs);
    sim::AddFolder(f.programFiles);
    sim::AddFolder(f.desktop);
    LayOutEntries(f, product::Part::Neighbour, parts);
}

// A fresh machine with the known folders at f, the neighbours, and the given parts of a Free
// installation.
inline void LayOutFree(const Folders& f = Folders(), const Parts& parts = Parts()) {
    sim::Reset();
    sim::SetKnownFolder(CSIDL_COMMON_PROGRAMS, f.programs);
    sim::SetKnownFolder(CSIDL_PROGRAM_FILES, f.programFiles);
    sim::SetKnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY, f.desktop);
    LayOutNeighbours(f, parts);
    LayOutEntries(f, product::Part::Free, parts);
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

// Flags by their names, joined by '|'; what no name covers stays a number; 0 stays "0". A name
// counts when all its bits are set and it names one not named yet: combined rights such as KEY_READ
// and KEY_WRITE share bits, and a single right inside a named one is not repeated.
inline std::string FlagNames(const std::string& rendered,
                             std::initializer_list<std::pair<unsigned long, const char*>> names) {
    const unsigned long value = std::stoul(rendered);
    if (value == 0) return "0";
    unsigned long unnamed = value;
    std::string out;
    for (const auto& [bits, name] : names) {
        if ((value & bits) != bits || (unnamed & bits) == 0) continue;
        out += (out.empty() ? "" : "|") + std::string(name);
        unnamed &= ~bits;
    }
    if (unnamed != 0) out += (out.empty() ? "" : "|") + std::to_string(unnamed);
    return out;
}
inline std::string AccessNames(const std::string& rendered) {
    return FlagNames(rendered, {{GENERIC_READ, "GENERIC_READ"},
                                {GENERIC_WRITE, "GENERIC_WRITE"},
                                {DELETE, "DELETE"},
                                {FILE_READ_ATTRIBUTES, "FILE_READ_ATTRIBUTES"},
                                {SYNCHRONIZE, "SYNCHRONIZE"}});
}
inline std::string ShareNames(const std::string& rendered) {
    return FlagNames(rendered, {{FILE_SHARE_READ, "FILE_SHARE_READ"},
                                {FILE_SHARE_WRITE, "FILE_SHARE_WRITE"},
                                {FILE_SHARE_DELETE, "FILE_SHARE_DELETE"}});
}
inline std::string KeyAccessNames(const std::string& rendered) {
    return FlagNames(
        rendered,
        {{KEY_READ, "KEY_READ"}, {KEY_WRITE, "KEY_WRITE"}, {DELETE, "DELETE"}, {KEY_SET_VALUE, "KEY_SET_VALUE"}});
}
inline std::string ProcessAccessNames(const std::string& rendered) {
    return FlagNames(rendered, {{SYNCHRONIZE, "SYNCHRONIZE"},
                                {PROCESS_QUERY_LIMITED_INFORMATION, "PROCESS_QUERY_LIMITED_INFORMATION"}});
}
inline std::string FolderName(const std::string& rendered) {
    int csidl = std::stoi(rendered);
    return csidl == CSIDL_COMMON_PROGRAMS           ? "CSIDL_COMMON_PROGRAMS"
           : csidl == CSIDL_PROGRAM_FILES           ? "CSIDL_PROGRAM_FILES"
           : csidl == CSIDL_COMMON_DESKTOPDIRECTORY ? "CSIDL_COMMON_DESKTOPDIRECTORY"
                                                    : rendered;
}
inline std::string DispositionName(const std::string& rendered) {
    unsigned long value = std::stoul(rendered);
    return value == CREATE_NEW      ? "CREATE_NEW"
           : value == CREATE_ALWAYS ? "CREATE_ALWAYS"
           : value == OPEN_EXISTING ? "OPEN_EXISTING"
                                    : rendered;
}
inline std::string OpenFlagNames(const std::string& rendered) {
    return FlagNames(rendered, {{FILE_FLAG_DELETE_ON_CLOSE, "FILE_FLAG_DELETE_ON_CLOSE"},
                                {FILE_FLAG_BACKUP_SEMANTICS, "FILE_FLAG_BACKUP_SEMANTICS"},
                                {FILE_FLAG_OPEN_REPARSE_POINT, "FILE_FLAG_OPEN_REPARSE_POINT"},
                                {FILE_ATTRIBUTE_NORMAL, "FILE_ATTRIBUTE_NORMAL"}});
}

// One call as text, without what differs from run to run (buffer, record and key addresses), and
// handle values as the names given. A shell delete shows only its list; its other fields are
// checked on their own.
inline std::string Render(const sim::Call& call, const std::map<std::string, std::string>& names = {}) {
    std::vector<std::string> args = call.args;
    auto mark = [&](size_t i, const char* what) {
        if (i < args.size() && args[i] != "NULL") args[i] = what;
    };
    if (call.op == "SHGetSpecialFolderPathW") {
        args.erase(args.begin() + 1);
        args[1] = FolderName(args[1]);
    } else if (call.op == "SHFileOperationW") {
        args = {args[2]};
    } else if (call.op == "FindFirstFileExW") {
        args = {args[0]};  // the pattern; the level and the large fetch are the product's one way to search
    } else if (call.op == "RegOpenKeyExW") {
        std::string root = RootName(args[0]);
        args[0] = root == args[0] ? "key" : root;
        args[2] = FlagNames(args[2], {{REG_OPTION_OPEN_LINK, "REG_OPTION_OPEN_LINK"}});
        args[3] = KeyAccessNames(args[3]);
        args.pop_back();
    } else if (call.op == "SHDeleteKeyW" || call.op == "RegCloseKey") {
        args[0] = "key";
    } else if (call.op == "FindClose" || call.op == "FindNextFileW") {
        args[0] = args[0] == "-1" ? "INVALID_HANDLE_VALUE" : "search";
    } else if (call.op == "GetModuleFileNameW" || call.op == "GetTempPathW") {
        mark(1, "buffer");
    } else if (call.op == "ReadFile" || call.op == "WriteFile") {
        mark(1, "buffer");
        mark(3, "&count");
    } else if (call.op == "GetFileInformationByHandle") {
        mark(1, "&information");
    } else if (call.op == "GetFinalPathNameByHandleW") {
        mark(1, "buffer");
    } else if (call.op == "QueryFullProcessImageNameW") {
        mark(2, "buffer");
        mark(3, "&size");
    } else if (call.op == "DuplicateHandle") {
        mark(3, "&handle");
        args[4] = ProcessAccessNames(args[4]);
    } else if (call.op == "CreateFileW") {
        args[1] = AccessNames(args[1]);
        args[2] = ShareNames(args[2]);
        args[4] = DispositionName(args[4]);
        args[5] = OpenFlagNames(args[5]);
    } else if (call.op == "CreateProcessW") {
        args[5] = FlagNames(args[5], {{CREATE_SUSPENDED, "CREATE_SUSPENDED"}});
        mark(8, "&startup");
        mark(9, "&process");
    } else if (call.op == "MsgWaitForMultipleObjects") {
        mark(1, "&handles");
        if (args.size() > 5 && args[5] == std::to_string(QS_ALLINPUT)) args[5] = "QS_ALLINPUT";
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

// The folders removed one by one, each as the empty folder it was (a maker's, the emptied program
// folder), in plain form, in the order tried.
inline std::vector<std::string> RemovedFolders() {
    std::vector<std::string> out;
    for (const sim::Call& call : sim::Calls())
        if (call.op == "RemoveDirectoryW")
            out.push_back(call.args[0].compare(0, 4, "\\\\?\\") == 0 ? call.args[0].substr(4) : call.args[0]);
    return out;
}

// The orders that are the removal's contract, read from the call log: every check (an entry's
// delete mark set and taken back) comes before the first deletion; the uninstaller goes after every
// other file and folder below the product's folders and shortcuts; the installed-programs entry
// goes right after it, and after the entry only a folder (the maker's, left empty) may go. A check
// that fails tells which order broke.
inline bool IsDeletion(const sim::Call& call) {
    return call.op == "DeleteFileW" || call.op == "RemoveDirectoryW" || call.op == "SHFileOperationW" ||
           call.op == "SHDeleteKeyW" || call.op == "NtDeleteKey" || call.op == "SetFileAttributesW";
}
inline void ExpectTheContractsOrders(const std::string& uninstaller, const std::vector<std::string>& productPaths) {
    const std::vector<sim::Call> calls = sim::Calls();
    size_t firstDeletion = calls.size(), lastCheck = 0, uninstallerGone = calls.size(), lastOther = 0;
    size_t entryGone = calls.size();
    std::vector<std::string> afterEntry;
    bool anyCheck = false;
    auto below = [&](const std::string& arg) {
        const std::string path = arg.compare(0, 4, "\\\\?\\") == 0 ? arg.substr(4) : arg;
        for (const std::string& product : productPaths)
            if (path.compare(0, product.size(), product) == 0) return true;
        return false;
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        const sim::Call& call = calls[i];
        // The check opens each entry for deletion; nothing after the first deletion does.
        if (call.op == "CreateFileW" && call.args.size() > 1 && (std::stoll(call.args[1]) & DELETE) &&
            below(call.args[0])) {
            lastCheck = i;
            anyCheck = true;
        }
        if (!IsDeletion(call)) continue;
        if (firstDeletion == calls.size()) firstDeletion = i;
        if (entryGone < calls.size() && call.op != "SHFileOperationW" && call.op != "RemoveDirectoryW")
            afterEntry.push_back(call.op);
        if (call.op == "SHDeleteKeyW" && call.args.size() > 1 && call.args[1] == "Orlavex Free Image Editor")
            entryGone = i;
        const std::string path = call.args.empty() ? "" : call.args[0];
        bool isUninstaller = call.op == "DeleteFileW" && path == "\\\\?\\" + uninstaller;
        if (isUninstaller) uninstallerGone = i;
        if (call.op == "SHFileOperationW") {
            std::string list = call.args.size() > 2 ? call.args[2] + "|" : "";
            for (size_t at = 0, bar; (bar = list.find('|', at)) != std::string::npos; at = bar + 1)
                if (below(list.substr(at, bar - at))) lastOther = i;
        } else if (!isUninstaller && call.op != "RemoveDirectoryW" && call.op != "SHDeleteKeyW" && below(path)) {
            lastOther = i;
        }
    }
    EXPECT_TRUE(anyCheck) << "no entry was checked";
    EXPECT_LT(lastCheck, firstDeletion) << "a check came after the first deletion";
    EXPECT_LT(lastOther, uninstallerGone) << "something of the product went after the uninstaller";
    ASSERT_LT(entryGone, calls.size()) << "the entry did not go";
    EXPECT_LT(uninstallerGone, entryGone) << "the entry went before the uninstaller";
    EXPECT_EQ(std::vector<std::string>{}, afterEntry) << "more than an emptied folder went after the entry";
}

// No call may be given a path on the root of the current drive: that is what composing from a
// known folder that came back empty would make.
inline void ExpectNoDriveRootPath() {
    for (const sim::Call& call : sim::Calls())
        for (const std::string& arg : call.args)
            EXPECT_FALSE(!arg.empty() && arg[0] == '\\' && arg.compare(0, 4, "\\\\?\\") != 0)
                << call.op << " was given a path on the drive root: " << arg;
}

// Every search that opened is closed once, no failed search's INVALID_HANDLE_VALUE is passed on,
// every key that opened is closed, and nothing is left open.
inline void ExpectHandlesClosed() {
    std::multiset<std::string> opened, closed;
    int keysOpened = 0;
    for (const sim::Call& call : sim::Calls()) {
        if (call.op == "FindFirstFileExW" && call.result != -1) opened.insert(std::to_string(call.result));
        if (call.op == "FindClose") {
            EXPECT_NE("-1", call.args[0]) << "FindClose was given INVALID_HANDLE_VALUE";
            closed.insert(call.args[0]);
        }
        if (call.op == "RegOpenKeyExW" && call.result == ERROR_SUCCESS) ++keysOpened;
    }
    EXPECT_EQ(opened, closed) << "searches opened and searches closed differ";
    EXPECT_EQ(keysOpened, sim::CallCount("RegCloseKey"));
    EXPECT_EQ(0, sim::OpenHandleCount());
}

}  // namespace installation

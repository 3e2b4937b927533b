// Every platform call of a removal, made to fail in turn: whatever fails, nothing but the
// product's own files and keys may go, and a product folder left behind is never reported as success.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "removal/removal.h"

namespace {

const std::string kPrograms = sim::kProgramsFolder;
const std::string kProgramFiles = sim::kProgramFilesFolder;
const std::string kDesktop = sim::kDesktopFolder;
const std::string kMenuMaker = kPrograms + "\\Kestrune";
const std::string kFilesMaker = kProgramFiles + "\\Kestrune";
const std::string kMenuProduct = kMenuMaker + "\\Orlavex";
const std::string kProgramFolder = kFilesMaker + "\\Orlavex";
const std::string kShortcut = "\\Orlavex Free Image Editor.lnk";
const std::string kUninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

enum class Layout { FreeAlone, FreeWithNeighbour, PlusPresent };

void LayOut(Layout layout) {
    sim::Reset();
    sim::AddFile(kDesktop + kShortcut);
    sim::AddFile(kPrograms + kShortcut);
    sim::AddFile(kMenuProduct + kShortcut);
    sim::AddFile(kMenuProduct + "\\Read Me.lnk");
    sim::AddFile(kProgramFolder + "\\OrlavexFree.exe");
    sim::AddFile(kProgramFolder + "\\UninstallFree.exe");
    sim::AddFile(kProgramFolder + "\\plugins\\filters.dll");
    sim::AddFile(kDesktop + "\\Someone Else.lnk");
    sim::SetValue(HKEY_CURRENT_USER, "Software\\Kestrune", "Shared", "1");
    sim::SetValue(HKEY_CURRENT_USER, "Software\\Kestrune\\Orlavex", "Recent", "a.png");
    sim::AddKey(HKEY_CURRENT_USER, "Software\\Kestrune\\Orlavex\\Filters");
    sim::SetValue(HKEY_LOCAL_MACHINE, kUninstall + "\\Orlavex Free Image Editor", "DisplayName", "x");
    sim::SetValue(HKEY_LOCAL_MACHINE, kUninstall + "\\Other Product", "DisplayName", "y");
    if (layout == Layout::FreeWithNeighbour) {
        sim::AddFile(kMenuMaker + "\\Brushwick\\Brushwick.lnk");
        sim::AddFile(kFilesMaker + "\\Brushwick\\Brushwick.exe");
        sim::AddFile(kMenuMaker + "\\Kestrune on the web.url");
    }
    if (layout == Layout::PlusPresent) sim::AddFile(kProgramFolder + "\\OrlavexPlus.exe");
}

bool Below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '\\';
}

// May this path be gone after a removal of this layout?
bool MayGo(Layout layout, const std::string& path) {
    const std::vector<std::string> freeFiles = {kDesktop + kShortcut, kPrograms + kShortcut, kMenuProduct + kShortcut,
                                                kProgramFolder + "\\OrlavexFree.exe",
                                                kProgramFolder + "\\UninstallFree.exe"};
    if (std::find(freeFiles.begin(), freeFiles.end(), path) != freeFiles.end()) return true;
    if (layout == Layout::PlusPresent) return false;
    if (path == kMenuProduct || path == kProgramFolder || Below(path, kMenuProduct) || Below(path, kProgramFolder))
        return true;
    // The maker folders may go only when they held nothing but this product.
    return layout == Layout::FreeAlone && (path == kMenuMaker || path == kFilesMaker);
}

struct Keys {
    bool userKey, userSubkey, entry, otherEntry, makerKey;
};
Keys ReadKeys() {
    return {sim::KeyExists(HKEY_CURRENT_USER, "Software\\Kestrune\\Orlavex"),
            sim::KeyExists(HKEY_CURRENT_USER, "Software\\Kestrune\\Orlavex\\Filters"),
            sim::KeyExists(HKEY_LOCAL_MACHINE, kUninstall + "\\Orlavex Free Image Editor"),
            sim::KeyExists(HKEY_LOCAL_MACHINE, kUninstall + "\\Other Product"),
            sim::KeyExists(HKEY_CURRENT_USER, "Software\\Kestrune")};
}

// A failure each operation can really give, with its last-error value.
struct Failure {
    long long result;
    DWORD lastError;
};
const std::map<std::string, Failure> kFailures = {
    {"SHGetSpecialFolderPathA", {FALSE, ERROR_FILE_NOT_FOUND}},
    {"FindFirstFileA", {-1, ERROR_ACCESS_DENIED}},
    {"FindNextFileA", {FALSE, ERROR_NOT_ENOUGH_MEMORY}},
    {"FindClose", {FALSE, ERROR_INVALID_HANDLE}},
    {"DeleteFileA", {FALSE, ERROR_ACCESS_DENIED}},
    {"SHFileOperationA", {ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED}},
    {"GetFileAttributesA", {(long long)INVALID_FILE_ATTRIBUTES, ERROR_ACCESS_DENIED}},
    {"RegOpenKeyExA", {ERROR_ACCESS_DENIED, 0}},
    {"SHDeleteKeyA", {ERROR_ACCESS_DENIED, 0}},
    {"RegCloseKey", {ERROR_INVALID_HANDLE, 0}},
};

struct Injection {
    std::string op;
    int nth;
};

// Every call the removal makes when nothing fails, as (operation, ordinal).
std::vector<Injection> CallsOfCleanRun(Layout layout) {
    LayOut(layout);
    RemoveProduct();
    std::vector<Injection> out;
    std::map<std::string, int> seen;
    for (const sim::Call& call : sim::Calls()) out.push_back({call.op, ++seen[call.op]});
    return out;
}

void CheckRun(Layout layout, const std::string& what) {
    SCOPED_TRACE(what);
    std::vector<std::string> before = sim::Tree();
    int outcome = RemoveProduct();
    std::vector<std::string> after = sim::Tree();
    std::set<std::string> remaining(after.begin(), after.end());

    for (const std::string& path : before) {
        if (!remaining.count(path)) {
            EXPECT_TRUE(MayGo(layout, path)) << "deleted: " << path;
        }
    }
    std::set<std::string> existed(before.begin(), before.end());
    for (const std::string& path : after) EXPECT_TRUE(existed.count(path)) << "appeared: " << path;

    Keys keys = ReadKeys();
    EXPECT_TRUE(keys.otherEntry);
    EXPECT_TRUE(keys.makerKey);
    if (layout == Layout::PlusPresent) {
        EXPECT_TRUE(keys.userKey);
        EXPECT_TRUE(keys.userSubkey);
    }

    for (const sim::Call& call : sim::Calls())
        for (const std::string& arg : call.args)
            EXPECT_FALSE(arg.size() > 1 && arg[0] == '\\' && arg[1] != '\\')
                << call.op << " was given a path on the drive root: " << arg;

    if (layout != Layout::PlusPresent && (remaining.count(kMenuProduct) || remaining.count(kProgramFolder))) {
        EXPECT_NE(0, outcome) << "a product folder stayed, yet the outcome says success";
    }
}

class FaultInjection : public ::testing::TestWithParam<Layout> {};

TEST_P(FaultInjection, EachCallFailingInTurn) {
    Layout layout = GetParam();
    std::vector<Injection> injections = CallsOfCleanRun(layout);
    ASSERT_FALSE(injections.empty());
    for (const Injection& injection : injections) {
        auto failure = kFailures.find(injection.op);
        ASSERT_NE(failure, kFailures.end()) << "no realistic failure known for " << injection.op;
        LayOut(layout);
        sim::FailCall(injection.op, injection.nth, failure->second.result, failure->second.lastError);
        CheckRun(layout, injection.op + " #" + std::to_string(injection.nth) + " fails");
        // A close that fails leaves its handle open by definition; every other run closes all.
        if (injection.op != "FindClose" && injection.op != "RegCloseKey") {
            EXPECT_EQ(0, sim::OpenHandleCount());
        }
    }
}

TEST_P(FaultInjection, EachKnownFolderMissingOrEmpty) {
    Layout layout = GetParam();
    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAM_FILES, CSIDL_COMMON_DESKTOPDIRECTORY}) {
        for (bool empty : {false, true}) {
            LayOut(layout);
            if (empty)
                sim::SetKnownFolder(csidl, "");
            else
                sim::FailKnownFolder(csidl);
            // The same names on the drive root must survive a lookup that went wrong.
            sim::AddFile("C:\\Kestrune\\Orlavex\\OrlavexFree.exe");
            sim::AddFile("C:\\Orlavex Free Image Editor.lnk");
            std::string what = "folder " + std::to_string(csidl) + (empty ? " empty" : " unknown");
            CheckRun(layout, what);
            EXPECT_TRUE(sim::Exists("C:\\Kestrune\\Orlavex\\OrlavexFree.exe")) << what;
            EXPECT_TRUE(sim::Exists("C:\\Orlavex Free Image Editor.lnk")) << what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FaultInjection,
                         ::testing::Values(Layout::FreeAlone, Layout::FreeWithNeighbour, Layout::PlusPresent),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             switch (info.param) {
                                 case Layout::FreeAlone: return std::string("FreeAlone");
                                 case Layout::FreeWithNeighbour: return std::string("FreeWithNeighbour");
                                 case Layout::PlusPresent: return std::string("PlusPresent");
                             }
                             return std::string();
                         });

}  // namespace

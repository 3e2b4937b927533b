// The removal cut short at every step (the user logs off, an antivirus ends the process): the
// removal phase's process is ended from outside after each of its calls in turn, then the user
// starts the uninstaller again from the installed-programs entry, as long as the entry is there.
// Every run ends in the success box with the product gone and nothing else touched, no copy of
// ours is left in the temporary folder, and nothing of the product is left once the entry has
// gone but the emptied folders that come after it. The stopping points that leave the entry naming
// a missing uninstaller (at most two, asserted below), and those that leave only emptied folders,
// are counted and printed: a file, a registry key and a folder are objects that no order deletes at
// once, so the stopping points between the uninstaller's deletion and the last folder's stay. So
// are the stopping points that change the product before any deletion was asked for: a file whose
// delete mark the check set goes with the process's handles.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim_process.h"
#include "tests/host/app_fixture.h"
#include "tests/host/flow_fixture.h"
#include "tests/host/installation.h"

namespace {

using installation::Folders;
const Folders kFolders;

enum class Layout { FreeAlone, PlusPresent };

// A Free installation (with Plus) and the user's own file beside it.
void LayOut(Layout layout) {
    installation::LayOutFree();
    program::AddResources();
    if (layout == Layout::PlusPresent) installation::LayOutEntries(kFolders, product::Part::Plus);
    sim::AddFolder("C:\\users\\tester");
}

// The user starts the uninstaller by the entry's UninstallString (its quoted path), as the
// installed-programs list does, and confirms; the launcher hands over and ends; the child runs,
// ended from outside after cutAfter calls when cutAfter >= 0. The child's pid, 0 when no child
// was started (or the uninstaller could not be started at all: -1).
int UninstallFromEntry(int cutAfter) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string line = program::Quoted(kFolders.Uninstaller());
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, "C:\\users\\tester", &si, &pi))
        return -1;
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    const int launcher = (int)pi.dwProcessId;
    const size_t startsBefore = sim::Starts().size();
    sim::RunAs(launcher, [] {
        app_fixture::ResetAppState();
        app_fixture::RunStartedWinMain();
    });
    if (sim::Starts().size() == startsBefore) return 0;
    const int child = sim::Starts().back().child;
    if (child == 0 || !sim::ProcessOf(child).running || sim::ProcessOf(child).suspended) return 0;
    if (cutAfter >= 0) sim::EndProcessAfterCalls(child, cutAfter);
    sim::RunAs(child, [] {
        app_fixture::ResetAppState();
        app_fixture::RunStartedWinMain();
    });
    return child;
}

// What a stopping point left, before any new start.
enum class Left { Restartable, Removed, EntryWithoutUninstaller, EmptiedFoldersLeft, CopyInTemp, NothingStartsIt };
const char* Name(Left left) {
    switch (left) {
        case Left::Restartable:
            return "restartable";
        case Left::Removed:
            return "removed";
        case Left::EntryWithoutUninstaller:
            return "entry without uninstaller";
        case Left::EmptiedFoldersLeft:
            return "emptied folders left";
        case Left::CopyInTemp:
            return "copy in TEMP";
        case Left::NothingStartsIt:
            return "nothing starts it";
    }
    return "?";
}

// Whether anything of the Free edition that its removal takes is left on the machine: with Plus
// only its own files go.
bool AnythingOfFreeLeft(Layout layout) {
    if (sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey)) return true;
    if (layout == Layout::PlusPresent) {
        for (const std::string& path : {kFolders.DesktopShortcut(), kFolders.ProgramsShortcut(),
                                        kFolders.MenuShortcut(), kFolders.FreeExe(), kFolders.Uninstaller()})
            if (sim::Exists(path)) return true;
        return false;
    }
    for (const std::string& entry : product::Entries(product::Part::Free))
        if (entry.compare(0, 5, "HKCU\\") != 0 && entry.compare(0, 5, "HKLM\\") != 0 &&
            sim::Exists(kFolders.PathOf(entry)))
            return true;
    return sim::KeyExists(HKEY_CURRENT_USER, installation::kUserKey);
}

// Whether all that is left of the Free edition alone is its emptied program folder and the maker
// folders, which hold nothing of it.
bool OnlyEmptiedFoldersLeft(Layout layout) {
    if (layout != Layout::FreeAlone || sim::KeyExists(HKEY_CURRENT_USER, installation::kUserKey)) return false;
    for (const std::string& entry : product::Entries(product::Part::Free)) {
        if (entry.compare(0, 5, "HKCU\\") == 0 || entry.compare(0, 5, "HKLM\\") == 0) continue;
        const std::string path = kFolders.PathOf(entry);
        if (sim::Exists(path) && path != kFolders.ProgramFolder() && path != kFolders.FilesMaker() &&
            path != kFolders.MenuMaker())
            return false;
    }
    for (const std::string& path : sim::Tree(kFolders.ProgramFolder()))
        if (path != kFolders.ProgramFolder()) return false;
    return true;
}

Left WhatIsLeft(Layout layout) {
    if (!flow_fixture::TempCopies().empty()) return Left::CopyInTemp;
    const bool entry = sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey);
    if (entry && !sim::Exists(kFolders.Uninstaller())) return Left::EntryWithoutUninstaller;
    if (entry) return Left::Restartable;
    if (!AnythingOfFreeLeft(layout)) return Left::Removed;
    return OnlyEmptiedFoldersLeft(layout) ? Left::EmptiedFoldersLeft : Left::NothingStartsIt;
}

// Nothing but the product's own files, folders and keys has gone, and nothing has appeared.
void ExpectOnlyProductGone(Layout layout, const std::vector<std::string>& expected) {
    EXPECT_EQ(expected, sim::Tree());
    EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kOtherEntryKey));
    EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, installation::kMakerKey));
    EXPECT_EQ(layout == Layout::PlusPresent, sim::KeyExists(HKEY_CURRENT_USER, installation::kUserKey));
}

// The machine a complete removal leaves for the layout.
std::vector<std::string> TreeAfterRemoval(Layout layout) {
    LayOut(layout);
    UninstallFromEntry(-1);
    return sim::Tree();
}

// The index in pid's calls (0-based, counting every call as the cut counts them: a process ended
// after n calls made those of index 0 to n - 1) of the first
// call of op whose argument at arg ends with tail; -1 when there is none.
int CallOfChild(int pid, const std::string& op, size_t arg, const std::string& tail) {
    int n = 0;
    for (const sim::Call& call : sim::Calls()) {
        if (call.pid != pid || call.op == "ProcessEnd") continue;
        if (call.op == op && call.args.size() > arg && call.args[arg].size() >= tail.size() &&
            call.args[arg].compare(call.args[arg].size() - tail.size(), tail.size(), tail) == 0)
            return n;
        ++n;
    }
    return -1;
}

bool IsDeletion(const std::string& op) {
    return op == "DeleteFileW" || op == "SHFileOperationW" || op == "RemoveDirectoryW" || op == "SHDeleteKeyW" ||
           op == "NtDeleteKey";
}

class RemovalCrash : public ::testing::TestWithParam<Layout> {};

TEST_P(RemovalCrash, EndedAfterEachCallThenStartedAgainFromTheEntry) {
    const Layout layout = GetParam();
    const std::vector<std::string> expected = TreeAfterRemoval(layout);
    ASSERT_EQ(std::vector<std::string>{product::kSuccessText}, flow_fixture::BoxTexts(sim::Starts().back().child));

    // The clean run: how many calls the removal phase makes, and where the uninstaller and the
    // entry go among them.
    LayOut(layout);
    const int clean = UninstallFromEntry(-1);
    int calls = 0;
    for (const sim::Call& call : sim::Calls())
        if (call.pid == clean && call.op != "ProcessEnd") ++calls;
    ASSERT_GT(calls, 0);
    const int entryDeleted = CallOfChild(clean, "SHDeleteKeyW", 1, "Orlavex Free Image Editor");
    ASSERT_GE(entryDeleted, 0);

    std::map<Left, int> counts;
    std::vector<int> unsafe, changedUnasked;
    for (int cut = 0; cut < calls; ++cut) {
        SCOPED_TRACE("ended after call " + std::to_string(cut));
        LayOut(layout);
        const std::vector<std::string> before = sim::Tree();
        const int child = UninstallFromEntry(cut);
        ASSERT_GT(child, 0);
        // A file whose delete mark was set by the check, and not yet taken back, goes with the
        // process's handles: the product changes before any deletion was asked for.
        bool deletionAsked = false;
        for (const sim::Call& call : sim::Calls())
            deletionAsked = deletionAsked || (call.pid == child && IsDeletion(call.op));
        if (!deletionAsked && sim::Tree() != before) changedUnasked.push_back(cut);
        EXPECT_FALSE(sim::ProcessOf(child).running);
        const Left left = WhatIsLeft(layout);
        ++counts[left];
        if (left != Left::Restartable && left != Left::Removed) unsafe.push_back(cut);
        if (left == Left::EntryWithoutUninstaller) {
            // Only between the two objects of the way back: the uninstaller is gone, the entry's
            // own deletion has not been made.
            EXPECT_LE(cut, entryDeleted) << "the entry outlived its uninstaller after its own deletion";
        } else if (left == Left::EmptiedFoldersLeft) {
            // Only after the way back has gone whole: the folders that named nothing come last.
            EXPECT_GT(cut, entryDeleted) << "folders emptied before the entry went";
        } else {
            EXPECT_NE(Left::CopyInTemp, left);
            EXPECT_NE(Left::NothingStartsIt, left);
        }
        // Started again while the entry is there (a second cut-free run must finish).
        for (int attempt = 0; attempt < 2 && sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey); ++attempt) {
            const int again = UninstallFromEntry(-1);
            if (again <= 0) break;  // the entry names a missing uninstaller: counted above
            EXPECT_EQ(std::vector<std::string>{product::kSuccessText}, flow_fixture::BoxTexts(again));
        }
        if (left == Left::EntryWithoutUninstaller || left == Left::EmptiedFoldersLeft) continue;
        ExpectOnlyProductGone(layout, expected);
        EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey));
        EXPECT_TRUE(flow_fixture::TempCopies().empty());
    }
    // A file and a key are two objects that no call deletes at once: between the uninstaller's
    // deletion and the entry's lie the stopping point right after the file's delete and the one after
    // its look, which tells whether it went (a file held with delete sharing stays until its last
    // handle closes) before the entry may follow. Every other registry call, the entry's search
    // for links and the opening of its parent, is made before anything is deleted.
    EXPECT_LE(counts[Left::EntryWithoutUninstaller], 2) << "calls between the uninstaller's deletion and the entry's";
    std::printf("[ crash ] %s: %d stopping points:", layout == Layout::FreeAlone ? "Free alone" : "with Plus", calls);
    for (const auto& [left, count] : counts) std::printf(" %s %d;", Name(left), count);
    std::printf(" unsafe at calls");
    for (int cut : unsafe) std::printf(" %d", cut);
    std::printf(" (the entry's deletion is call %d); changed before any deletion at", entryDeleted);
    for (int cut : changedUnasked) std::printf(" %d", cut);
    std::printf("\n");
}

INSTANTIATE_TEST_SUITE_P(Layouts,
                         RemovalCrash,
                         ::testing::Values(Layout::FreeAlone, Layout::PlusPresent),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param == Layout::FreeAlone ? "FreeAlone" : "PlusPresent");
                         });

}  // namespace

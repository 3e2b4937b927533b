// The removal's checks and its way back, situation by situation, through the whole removal phase:
// what the machine holds afterwards and the one box it shows. Each row names what a user can meet.
#include <algorithm>
#include <cctype>
#include <functional>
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
const Layout kLayouts[] = {Layout::FreeAlone, Layout::PlusPresent};
const char* Name(Layout layout) {
    return layout == Layout::FreeAlone ? "Free alone" : "with Plus";
}

void LayOut(Layout layout, const Folders& f = kFolders) {
    installation::LayOutFree(f);
    if (layout == Layout::PlusPresent) installation::LayOutEntries(f, product::Part::Plus);
    sim::AddFile("C:\\users\\tester\\program.exe", "MZ");
}

// The removal phase as the launcher starts it, on the machine as it is; its boxes' texts.
std::vector<std::string> RunRemovalPhase() {
    app_fixture::StartProgram(program::Phase::Removal);
    EXPECT_EQ(0, app_fixture::RunWinMain());
    return flow_fixture::BoxTexts(sim::CurrentPid());
}

const std::vector<std::string> kSuccess = {product::kSuccessText};
const std::vector<std::string> kError = {product::kErrorText};

// The machine a complete removal of the layout leaves.
std::vector<std::string> TreeAfterRemoval(Layout layout, const Folders& f = kFolders) {
    LayOut(layout, f);
    EXPECT_EQ(kSuccess, RunRemovalPhase());
    return sim::Tree();
}

std::string Wide(const std::string& path) {
    return "\\\\?\\" + path;
}

// The ordinals (per operation) of the calls of a clean removal phase whose first argument is path.
std::vector<std::pair<std::string, int>> CallsAbout(Layout layout,
                                                    const std::string& path,
                                                    std::initializer_list<const char*> ops) {
    LayOut(layout);
    RunRemovalPhase();
    std::map<std::string, int> seen;
    std::vector<std::pair<std::string, int>> out;
    for (const sim::Call& call : sim::Calls()) {
        int nth = ++seen[call.op];
        for (const char* op : ops)
            if (call.op == op && !call.args.empty() && call.args[0] == Wide(path)) out.push_back({call.op, nth});
    }
    return out;
}

// Another process, still running, whose current folder is folder.
int StartProcessIn(const std::string& folder) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string line = "\"C:\\users\\tester\\program.exe\"";
    EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return (int)pi.dwProcessId;
}

// The whole product as it was: every file, folder and key, the entry among them.
void ExpectProductKept(const std::vector<std::string>& before, const std::vector<std::string>& boxes) {
    EXPECT_EQ(kError, boxes);
    EXPECT_EQ(before, sim::Tree()) << "something of the product was deleted";
    EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, installation::kUserKey));
    EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey));
}

// Where the system lacks SetFileInformationByHandle (before Vista) the open for deletion is the
// whole check: every removal still goes through, and a held file still keeps the product.
TEST(RemovalChecks, WithoutTheDeleteMarkEveryRemovalStillWorks) {
    for (Layout layout : kLayouts) {
        SCOPED_TRACE(Name(layout));
        const std::vector<std::string> expected = TreeAfterRemoval(layout);
        LayOut(layout);
        sim::HideExport("SetFileInformationByHandle");
        EXPECT_EQ(kSuccess, RunRemovalPhase());
        EXPECT_EQ(expected, sim::Tree());
        EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey));
        EXPECT_EQ(0, sim::CallCount("SetFileInformationByHandle"));

        LayOut(layout);
        sim::HideExport("SetFileInformationByHandle");
        const int hold = sim::HoldOpen(kFolders.FreeExe(), false);
        const std::vector<std::string> before = sim::Tree();
        ExpectProductKept(before, RunRemovalPhase());
        sim::Release(hold);
    }
}

// A product file whose every look is refused (access denied) is not "already gone": nothing of
// the product goes.
TEST(RemovalChecks, AFileThatCannotBeLookedAtKeepsTheProduct) {
    for (Layout layout : kLayouts) {
        for (const std::string& file : {kFolders.DesktopShortcut(), kFolders.ProgramsShortcut(),
                                        kFolders.MenuShortcut(), kFolders.FreeExe(), kFolders.Uninstaller()}) {
            SCOPED_TRACE(std::string(Name(layout)) + ", " + file);
            const auto looks = CallsAbout(layout, file, {"GetFileAttributesW", "CreateFileW", "FindFirstFileExW"});
            ASSERT_FALSE(looks.empty());
            LayOut(layout);
            for (const auto& [op, nth] : looks) {
                const long long refused = op == "GetFileAttributesW" ? (long long)INVALID_FILE_ATTRIBUTES : -1;
                sim::FailCall(op, nth, refused, ERROR_ACCESS_DENIED);
            }
            const std::vector<std::string> before = sim::Tree();
            ExpectProductKept(before, RunRemovalPhase());
        }
    }
}

// What another program holds so that it cannot go now: the Start-menu shortcut itself, the
// uninstaller when Plus shares the folder, or a process whose current folder is a product folder
// itself. The whole product stays.
TEST(RemovalChecks, SomethingHeldKeepsTheWholeProduct) {
    struct Case {
        const char* name;
        Layout layout;
        std::function<int()> hold;  // a hold token, or a process id as its negative
    };
    const Case cases[] = {
        {"the Start-menu shortcut held", Layout::FreeAlone,
         [] { return sim::HoldOpen(kFolders.ProgramsShortcut(), false); }},
        {"the Start-menu shortcut held, with Plus", Layout::PlusPresent,
         [] { return sim::HoldOpen(kFolders.ProgramsShortcut(), false); }},
        {"the uninstaller held, with Plus", Layout::PlusPresent,
         [] { return sim::HoldOpen(kFolders.Uninstaller(), false); }},
        {"the Free editor held, with Plus", Layout::PlusPresent,
         [] { return sim::HoldOpen(kFolders.FreeExe(), false); }},
        {"a process in the program folder", Layout::FreeAlone,
         [] { return -StartProcessIn(kFolders.ProgramFolder()); }},
        {"a process in the Start-menu product folder", Layout::FreeAlone,
         [] { return -StartProcessIn(kFolders.MenuProduct()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> expected = TreeAfterRemoval(c.layout);
        LayOut(c.layout);
        const int held = c.hold();
        const std::vector<std::string> before = sim::Tree();
        ExpectProductKept(before, RunRemovalPhase());

        // Once the holder lets go, the removal goes through.
        if (held < 0)
            sim::EndProcess(-held);
        else
            sim::Release(held);
        EXPECT_EQ(kSuccess, RunRemovalPhase()) << "the second try";
        EXPECT_EQ(expected, sim::Tree());
    }
}

// A shortcut whose deletion fails, or says it succeeded and did nothing, after its check passed:
// the user's way back, the uninstaller and the entry, stays.
TEST(RemovalChecks, AShortcutThatStaysKeepsTheWayBack) {
    for (Layout layout : kLayouts) {
        for (const std::string& shortcut :
             {kFolders.DesktopShortcut(), kFolders.ProgramsShortcut(), kFolders.MenuShortcut()}) {
            if (layout == Layout::FreeAlone && shortcut == kFolders.MenuShortcut()) continue;  // goes with its folder
            for (bool hollow : {false, true}) {
                SCOPED_TRACE(std::string(Name(layout)) + ", " + shortcut + (hollow ? ", deleted in name only" : ""));
                const auto deletes = CallsAbout(layout, shortcut, {"DeleteFileW"});
                ASSERT_EQ(1u, deletes.size());
                LayOut(layout);
                if (hollow)
                    sim::FailCall("DeleteFileW", deletes[0].second, TRUE, 0);
                else
                    sim::FailCall("DeleteFileW", deletes[0].second, FALSE, ERROR_ACCESS_DENIED);
                EXPECT_EQ(kError, RunRemovalPhase());
                EXPECT_TRUE(sim::Exists(shortcut));
                EXPECT_TRUE(sim::Exists(kFolders.Uninstaller()));
                EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey));
            }
        }
    }
}

// A maker folder's delete failing: before the program folder (the Start-menu maker's) it ends the
// removal with the way back whole; after it (the program-files maker's) the entry has gone with the
// program folder. Either way the entry never names a missing uninstaller.
TEST(RemovalChecks, TheEntryGoesWithTheProgramFolderWhateverFailsAfter) {
    for (const std::string& maker : {kFolders.MenuMaker(), kFolders.FilesMaker()}) {
        SCOPED_TRACE(maker);
        LayOut(Layout::FreeAlone);
        RunRemovalPhase();
        const std::vector<std::string> folders = installation::RemovedFolders();
        const auto makerDelete = std::find(folders.begin(), folders.end(), maker);
        ASSERT_NE(folders.end(), makerDelete);
        LayOut(Layout::FreeAlone);
        sim::FailCall("RemoveDirectoryW", int(makerDelete - folders.begin()) + 1, FALSE, ERROR_ACCESS_DENIED);
        EXPECT_EQ(kError, RunRemovalPhase());
        EXPECT_TRUE(sim::Exists(maker));
        const bool programFolderAfter = maker == kFolders.MenuMaker();
        EXPECT_EQ(programFolderAfter, sim::Exists(kFolders.ProgramFolder()));
        EXPECT_EQ(sim::Exists(kFolders.Uninstaller()), sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey))
            << "the entry and the uninstaller it names stay or go together";
    }
}

// A known folder given with a lower-case drive letter is a full path on a drive like any other.
TEST(RemovalChecks, AKnownFolderWithALowerCaseDriveLetterCountsAsLearnt) {
    const int csidls[] = {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAM_FILES, CSIDL_COMMON_DESKTOPDIRECTORY};
    for (Layout layout : kLayouts) {
        const std::vector<std::string> expected = TreeAfterRemoval(layout);
        for (int csidl : csidls) {
            std::string folder = csidl == CSIDL_COMMON_PROGRAMS ? kFolders.programs
                                 : csidl == CSIDL_PROGRAM_FILES ? kFolders.programFiles
                                                                : kFolders.desktop;
            folder[0] = 'c';
            SCOPED_TRACE(std::string(Name(layout)) + ", " + folder);
            LayOut(layout);
            sim::SetKnownFolder(csidl, folder);
            EXPECT_EQ(kSuccess, RunRemovalPhase());
            EXPECT_EQ(expected, sim::Tree());
            EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey));
        }
    }
}

// The file system keeps a name in the case it was made in, which need not be ours: a product file
// stored in another case is still the product's, and goes.
TEST(RemovalChecks, AProductFileStoredInAnotherCaseGoes) {
    for (Layout layout : kLayouts) {
        const std::vector<std::string> expected = TreeAfterRemoval(layout);
        for (const std::string& file : {kFolders.DesktopShortcut(), kFolders.ProgramsShortcut(),
                                        kFolders.MenuShortcut(), kFolders.FreeExe(), kFolders.Uninstaller()}) {
            SCOPED_TRACE(std::string(Name(layout)) + ", " + file);
            LayOut(layout);
            std::string stored = file;
            for (size_t i = file.rfind('\\') + 1; i < stored.size(); ++i) stored[i] = (char)std::toupper(stored[i]);
            const std::string content = sim::FileContent(file);
            DeleteFileA(file.c_str());
            sim::AddFile(stored, content);
            EXPECT_EQ(kSuccess, RunRemovalPhase());
            EXPECT_FALSE(sim::Exists(file));
            EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey));
            if (layout == Layout::PlusPresent) {
                EXPECT_EQ(expected, sim::Tree());
            }
        }
    }
}

}  // namespace

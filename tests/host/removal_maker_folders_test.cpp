// The maker's two folders: searched for every entry, one already gone never handed to the shell
// whatever the last-error value, one that cannot be searched through kept. What stays for each kind
// of entry of someone else's, in both search orders, is in the shared removal table
// (tests/tables/removal_table.cpp).
#include <string>
#include <vector>

#include "tests/host/installation.h"

namespace {

using namespace installation;

class MakerFolders : public ::testing::TestWithParam<sim::SearchOrder> {};

TEST_P(MakerFolders, BothAreSearchedForEveryEntry) {
    Folders f;
    LayOutFree(f);
    sim::SetSearchOrder(GetParam());
    RemoveProduct();
    const std::vector<std::string> searches = {
        "FindFirstFileA(" + f.PlusExe() + ")",
        "FindFirstFileA(" + f.MenuMaker() + "\\*.*)",
        "FindFirstFileA(" + f.FilesMaker() + "\\*.*)",
    };
    EXPECT_EQ(searches, Trace({"FindFirstFileA"}));
}

// The user removed a maker folder (and with it the product's folder in it) before uninstalling.
TEST_P(MakerFolders, OneAlreadyGoneIsNeitherDeletedNorAFailure) {
    struct Gone {
        const char* name;
        bool menu, files;
    };
    const Gone gones[] = {
        {"Start-menu maker folder gone", true, false},
        {"program-files maker folder gone", false, true},
        {"both maker folders gone", true, true},
    };
    struct LastError {
        const char* name;
        bool shellLeavesInvalidHandle;
    };
    const LastError lastErrors[] = {
        {"last error untouched", false},
        {"shell delete leaves ERROR_INVALID_HANDLE", true},
    };
    for (const Gone& g : gones) {
        for (const LastError& le : lastErrors) {
            SCOPED_TRACE(std::string(g.name) + ", " + le.name);
            Folders f;
            Parts parts;
            parts.menuMaker = parts.menuProduct = !g.menu;
            parts.filesMaker = parts.programFolder = !g.files;
            LayOutFree(f, parts);
            sim::SetSearchOrder(GetParam());
            if (le.shellLeavesInvalidHandle) sim::SetShellDeleteLastError(ERROR_INVALID_HANDLE);

            EXPECT_EQ(0, RemoveProduct());

            for (const std::string& tree : DeletedTrees()) {
                EXPECT_FALSE(g.menu && tree == f.MenuMaker()) << tree;
                EXPECT_FALSE(g.files && tree == f.FilesMaker()) << tree;
            }
            EXPECT_FALSE(sim::Exists(f.MenuMaker()));
            EXPECT_FALSE(sim::Exists(f.FilesMaker()));
            EXPECT_FALSE(sim::Exists(f.DesktopShortcut()));
            EXPECT_FALSE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey));
            EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
            ExpectHandlesClosed();
        }
    }
}

// A maker folder whose entries cannot all be seen is not known to be empty: it stays, and that is
// no failure.
TEST_P(MakerFolders, OneThatCannotBeSearchedThroughStays) {
    struct Fault {
        const char* name;
        const char* op;
        int nth;
        long long result;
        DWORD lastError;
        bool menuStays;
    };
    // The searches: the edition probe, then the Start-menu maker folder, then the program-files one.
    const Fault faults[] = {
        {"Start-menu maker folder's search refused", "FindFirstFileA", 2, -1, ERROR_ACCESS_DENIED, true},
        {"program-files maker folder's search refused", "FindFirstFileA", 3, -1, ERROR_ACCESS_DENIED, false},
        {"Start-menu maker folder's search breaks off", "FindNextFileA", 1, FALSE, ERROR_NOT_ENOUGH_MEMORY, true},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        Folders f;
        LayOutFree(f);
        sim::SetSearchOrder(GetParam());
        sim::FailCall(fault.op, fault.nth, fault.result, fault.lastError);

        EXPECT_EQ(0, RemoveProduct());

        std::string stays = fault.menuStays ? f.MenuMaker() : f.FilesMaker();
        std::string goes = fault.menuStays ? f.FilesMaker() : f.MenuMaker();
        EXPECT_TRUE(sim::Exists(stays));
        EXPECT_FALSE(sim::Exists(goes));
        for (const std::string& tree : DeletedTrees()) EXPECT_NE(stays, tree);
        ExpectHandlesClosed();
    }
}

INSTANTIATE_TEST_SUITE_P(Removal,
                         MakerFolders,
                         ::testing::Values(sim::SearchOrder::DotsFirstSorted, sim::SearchOrder::Reversed),
                         [](const ::testing::TestParamInfo<sim::SearchOrder>& info) {
                             return std::string(info.param == sim::SearchOrder::Reversed ? "DotsLast" : "DotsFirst");
                         });

}  // namespace

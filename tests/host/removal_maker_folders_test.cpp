// The maker's two folders: searched for every entry, one already gone never removed whatever the
// last-error value, one that cannot be searched through kept. What stays for each kind
// of entry of someone else's, in both search orders, is in the shared removal table
// (tests/tables/removal_table.cpp).
#include <algorithm>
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
    // Each maker folder: searched by the check (whether it is to go, and so must be free to go),
    // then again right before its removal (nothing but the dots can be in it then, so no link
    // either).
    const std::vector<std::string> searches = {
        "FindFirstFileExW(\\\\?\\" + f.MenuMaker() + "\\*)",
        "FindFirstFileExW(\\\\?\\" + f.FilesMaker() + "\\*)",
        "FindFirstFileExW(\\\\?\\" + f.MenuMaker() + "\\*)",
        "FindFirstFileExW(\\\\?\\" + f.FilesMaker() + "\\*)",
    };
    std::vector<std::string> makerSearches;
    for (const std::string& call : Trace({"FindFirstFileExW"}))
        if (call.find("\\Kestrune\\*") != std::string::npos) makerSearches.push_back(call);
    EXPECT_EQ(searches, makerSearches);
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

            EXPECT_EQ(kRemoved, RemoveProduct());

            for (const std::string& folder : RemovedFolders()) {
                EXPECT_FALSE(g.menu && folder == f.MenuMaker()) << folder;
                EXPECT_FALSE(g.files && folder == f.FilesMaker()) << folder;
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
        long long result;
        DWORD lastError;
        bool menuStays;
    };
    // The probe's first call of op fails; which call that is, is counted on a run without faults.
    const Fault faults[] = {
        {"Start-menu maker folder's search refused", "FindFirstFileExW", -1, ERROR_ACCESS_DENIED, true},
        {"program-files maker folder's search refused", "FindFirstFileExW", -1, ERROR_ACCESS_DENIED, false},
        {"Start-menu maker folder's search breaks off", "FindNextFileW", FALSE, ERROR_NOT_ENOUGH_MEMORY, true},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        Folders f;
        LayOutFree(f);
        sim::SetSearchOrder(GetParam());
        RemoveProduct();
        const std::string probe =
            "FindFirstFileExW(\\\\?\\" + (fault.menuStays ? f.MenuMaker() : f.FilesMaker()) + "\\*)";
        // The probe right before the removal: the folder's last search.
        int count = 0, nth = 0;
        for (const sim::Call& call : sim::Calls()) {
            if (call.op == fault.op) ++count;
            if (installation::Render(call) == probe) nth = count;
        }
        if (std::string(fault.op) == "FindNextFileW") ++nth;  // the first one after the probe opened

        LayOutFree(f);
        sim::SetSearchOrder(GetParam());
        sim::FailCall(fault.op, nth, fault.result, fault.lastError);

        EXPECT_EQ(kRemoved, RemoveProduct());

        std::string stays = fault.menuStays ? f.MenuMaker() : f.FilesMaker();
        std::string goes = fault.menuStays ? f.FilesMaker() : f.MenuMaker();
        EXPECT_TRUE(sim::Exists(stays));
        EXPECT_FALSE(sim::Exists(goes));
        for (const std::string& folder : RemovedFolders()) EXPECT_NE(stays, folder);
        ExpectHandlesClosed();
    }
}

// Another program puts something in a maker folder after its search found it empty (an installer
// of the maker's at work): what it put there stays, with the folder and its read-only mark (which
// is cleared only for the folder's removal), and the removal succeeded.
TEST_P(MakerFolders, WhatComesAfterItsSearchStays) {
    for (bool menu : {true, false}) {
        Folders f;
        const std::string maker = menu ? f.MenuMaker() : f.FilesMaker();
        SCOPED_TRACE(maker);
        LayOutFree(f);
        sim::SetSearchOrder(GetParam());
        RemoveProduct();
        const std::vector<std::string> folders = RemovedFolders();
        const auto makerRemoval = std::find(folders.begin(), folders.end(), maker);
        ASSERT_NE(folders.end(), makerRemoval);

        LayOutFree(f);
        sim::SetAttributes(maker, FILE_ATTRIBUTE_READONLY);
        sim::SetSearchOrder(GetParam());
        const std::string newcomer = maker + "\\Brushwick\\readme.txt";
        sim::BeforeCall("RemoveDirectoryW", int(makerRemoval - folders.begin()) + 1,
                        [&] { sim::AddFile(newcomer, "another product's"); });

        EXPECT_EQ(kRemoved, RemoveProduct());

        EXPECT_EQ("another product's", sim::FileContent(newcomer));
        EXPECT_EQ((DWORD)(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY), GetFileAttributesA(maker.c_str()));
        EXPECT_FALSE(sim::Exists(f.ProgramFolder()));
        EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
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

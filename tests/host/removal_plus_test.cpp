// The Plus edition in the same folders: only the Free edition's own parts go, in this order, and
// whatever fails on the way is not reported. The states with parts already gone are rows of the
// shared removal table (tests/tables/removal_table.cpp).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/installation.h"

namespace {

using namespace installation;

enum class PlusForm { File, Folder };

// A Free installation with the Plus edition beside it; an entry named "OrlavexPlus.exe" is taken
// for the Plus edition whether it is a file or a folder.
Folders LayOutWithPlus(PlusForm form, Folders f = Folders()) {
    LayOutFree(f);
    for (const std::string& entry : product::Entries(product::Part::Plus))
        if (form == PlusForm::File || f.PathOf(entry) != f.PlusExe()) LayOutEntry(f, entry);
    if (form == PlusForm::Folder) sim::AddFile(f.PlusExe() + "\\plus.dat");
    return f;
}

class PlusPresent : public ::testing::TestWithParam<PlusForm> {};

void ExpectOnlyFreePartsGo(PlusForm form, const Folders& at) {
    Folders f = LayOutWithPlus(form, at);
    std::vector<std::string> before = sim::Tree();

    EXPECT_EQ(kRemoved, RemoveProduct());

    const std::vector<std::string> trace = {
        "FindFirstFileExW(\\\\?\\" + f.PlusExe() + ")",
        "FindClose(search)",
        // The entry is searched for registry links before anything goes, its parent key kept open,
        // so that only the entry's own deletion follows the uninstaller's.
        "RegOpenKeyExW(HKLM, Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall, 0, KEY_READ|KEY_WRITE)",
        "RegOpenKeyExW(key, Orlavex Free Image Editor, REG_OPTION_OPEN_LINK, KEY_READ|DELETE)",
        "DeleteFileW(\\\\?\\" + f.DesktopShortcut() + ")",
        "DeleteFileW(\\\\?\\" + f.ProgramsShortcut() + ")",
        "DeleteFileW(\\\\?\\" + f.MenuShortcut() + ")",
        "DeleteFileW(\\\\?\\" + f.FreeExe() + ")",
        "DeleteFileW(\\\\?\\" + f.Uninstaller() + ")",
        "SHDeleteKeyW(key, Orlavex Free Image Editor)",
    };
    EXPECT_EQ(trace, Trace({"FindFirstFileExW", "FindClose", "DeleteFileW", "SHFileOperationW", "RegOpenKeyExW",
                            "SHDeleteKeyW"}));

    std::vector<std::string> expected = before;
    for (const std::string& gone :
         {f.DesktopShortcut(), f.ProgramsShortcut(), f.MenuShortcut(), f.FreeExe(), f.Uninstaller()})
        expected.erase(std::remove(expected.begin(), expected.end(), gone), expected.end());
    EXPECT_EQ(expected, sim::Tree());
    EXPECT_TRUE(sim::Exists(f.PlusExe()));

    EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey + "\\Recent")) << "the per-user key is shared";
    EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey + "\\Orlavex Plus Image Editor"));
    EXPECT_TRUE(sim::ShellRequests().empty());
    ExpectHandlesClosed();
}

TEST_P(PlusPresent, OnlyTheFreeEditionsOwnPartsGo) {
    ExpectOnlyFreePartsGo(GetParam(), Folders());
}

// Known folders as long as the platform gives them: the longest composed paths come out whole.
TEST_P(PlusPresent, LongestKnownFoldersComposeWholePaths) {
    Folders f;
    f.programs = LongFolder("C:\\Menu");
    f.programFiles = LongFolder("C:\\Apps");
    f.desktop = LongFolder("C:\\Desk");
    ExpectOnlyFreePartsGo(GetParam(), f);
}

// What cannot go is told, and the way back (the uninstaller and the entry) stays with it; a file in
// use keeps every Free file as it was. The registry's results do not count.
TEST_P(PlusPresent, WhatCannotGoIsToldAndTheWayBackStays) {
    struct Case {
        const char* name;
        std::function<void(const Folders&)> arrange;
        RemovalOutcome outcome;
        std::vector<std::string> stays;
        bool entryStays;
    };
    Folders f;
    const std::vector<std::string> everyFreeFile = {f.DesktopShortcut(), f.ProgramsShortcut(), f.MenuShortcut(),
                                                    f.FreeExe(), f.Uninstaller()};
    const Case cases[] = {
        {"every file deletion fails",
         [](const Folders&) { sim::FailCall("DeleteFileW", 0, FALSE, ERROR_ACCESS_DENIED); }, kFileStays, everyFreeFile,
         true},
        {"the Free executable is held open", [](const Folders& at) { sim::HoldOpen(at.FreeExe(), false); }, kInUse,
         everyFreeFile, true},
        {"the Free executable's deletion alone fails",
         [](const Folders&) { sim::FailCall("DeleteFileW", 4, FALSE, ERROR_ACCESS_DENIED); },
         kFileStays,
         {f.FreeExe(), f.Uninstaller()},
         true},
        {"no write access to HKEY_LOCAL_MACHINE",
         [](const Folders&) { sim::DenyWrite(HKEY_LOCAL_MACHINE); },
         kRemoved,
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutWithPlus(GetParam());
        c.arrange(f);
        EXPECT_EQ(c.outcome, RemoveProduct());
        for (const std::string& path : c.stays) EXPECT_TRUE(sim::Exists(path)) << path;
        EXPECT_EQ(c.entryStays, sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
        EXPECT_TRUE(sim::Exists(f.ProgramFolder()));
        EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey));
        ExpectHandlesClosed();
    }
}

// The probe for the Plus edition fails otherwise than with "not found": the edition is unknown, so
// only the Free edition's own parts go and the user is told. The program folder was learnt and its
// Free parts tried, so the installed-programs entry goes as it always does then.
TEST(EditionUnknown, OnlyTheFreePartsGoAndTheEntryGoesWithTheProgramFolderKnown) {
    struct Case {
        const char* name;
        bool plus;
        DWORD why;
    };
    const Case cases[] = {
        {"probe refused, Plus there", true, ERROR_ACCESS_DENIED},
        {"probe refused, Free alone", false, ERROR_ACCESS_DENIED},
        {"probe fails for want of memory", false, ERROR_NOT_ENOUGH_MEMORY},
        {"probe fails with last error 0", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders f;
        if (c.plus)
            LayOutWithPlus(PlusForm::File, f);
        else
            LayOutFree(f);
        sim::FailCall("FindFirstFileExW", 1, -1, c.why);

        EXPECT_NE(kRemoved, RemoveProduct());

        ASSERT_FALSE(sim::CallsOf("FindFirstFileExW").empty());
        EXPECT_EQ("\\\\?\\" + f.PlusExe(), sim::CallsOf("FindFirstFileExW")[0].args[0]);
        for (const std::string& gone :
             {f.DesktopShortcut(), f.ProgramsShortcut(), f.MenuShortcut(), f.FreeExe(), f.Uninstaller()})
            EXPECT_FALSE(sim::Exists(gone)) << gone;
        EXPECT_TRUE(sim::Exists(f.ProgramFolder()));
        EXPECT_TRUE(sim::Exists(f.MenuProduct()));
        EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey));
        EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
        EXPECT_TRUE(sim::ShellRequests().empty());
        ExpectHandlesClosed();
    }
}

INSTANTIATE_TEST_SUITE_P(Removal,
                         PlusPresent,
                         ::testing::Values(PlusForm::File, PlusForm::Folder),
                         [](const ::testing::TestParamInfo<PlusForm>& info) {
                             return std::string(info.param == PlusForm::File ? "PlusExecutable" : "FolderNamedLikeIt");
                         });

}  // namespace

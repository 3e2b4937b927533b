// A known folder that cannot be learnt: nothing is composed from it, every step below it is
// skipped, nothing on the drive root is touched, and the user is told. A folder whose narrow path
// is not exactly its own (a letter the code page best-fits) counts as not learnt: that path names
// a look-alike folder, here one holding the installation's names.
#include <string>
#include <vector>

#include "platform/sim/sim_user.h"
#include "tests/host/installation.h"

namespace {

using namespace installation;

enum class Lookup { Fails, YieldsEmptyPath, DriveRelative, Share };

struct Case {
    const char* name;
    int csidl;
    Lookup lookup;
};

const Case kCases[] = {
    {"programs folder lookup fails", CSIDL_COMMON_PROGRAMS, Lookup::Fails},
    {"programs folder is empty", CSIDL_COMMON_PROGRAMS, Lookup::YieldsEmptyPath},
    {"program-files folder lookup fails", CSIDL_PROGRAM_FILES, Lookup::Fails},
    {"program-files folder is empty", CSIDL_PROGRAM_FILES, Lookup::YieldsEmptyPath},
    {"desktop folder lookup fails", CSIDL_COMMON_DESKTOPDIRECTORY, Lookup::Fails},
    {"desktop folder is empty", CSIDL_COMMON_DESKTOPDIRECTORY, Lookup::YieldsEmptyPath},
    {"programs folder drive-relative", CSIDL_COMMON_PROGRAMS, Lookup::DriveRelative},
    {"program-files folder drive-relative", CSIDL_PROGRAM_FILES, Lookup::DriveRelative},
    {"desktop folder on a share", CSIDL_COMMON_DESKTOPDIRECTORY, Lookup::Share},
    {"program-files folder on a share", CSIDL_PROGRAM_FILES, Lookup::Share},
};

std::string PathOf(const Folders& f, int csidl) {
    return csidl == CSIDL_COMMON_PROGRAMS ? f.programs : csidl == CSIDL_PROGRAM_FILES ? f.programFiles : f.desktop;
}

// The real folder's name: the look-alike's last "o" is an "\u014d", which code page 1252 fits to "o".
std::string RealFolderOf(const std::string& lookAlike) {
    std::string real = lookAlike;
    real.replace(real.rfind('o'), 1, "\xC5\x8D");
    return real;
}

// The same names on the drive root, where paths composed from an empty folder would point.
const std::vector<std::string> kBait = {
    "C:\\" + kShortcut,
    "C:\\Kestrune\\Orlavex\\" + kShortcut,
    "C:\\Kestrune\\Orlavex\\OrlavexFree.exe",
    "C:\\Kestrune\\Orlavex\\UninstallFree.exe",
    "C:\\Kestrune\\Other\\other.exe",
};

void LayOutWithUnknown(const Folders& f, const Case& c) {
    LayOutFree(f);
    for (const std::string& path : kBait) sim::AddFile(path);
    if (c.lookup == Lookup::Fails) {
        sim::FailKnownFolder(c.csidl);
    } else if (c.lookup == Lookup::DriveRelative) {
        sim::SetKnownFolder(c.csidl, "C:pf");  // the current folder of drive C:, then "pf"
    } else if (c.lookup == Lookup::Share) {
        sim::SetKnownFolder(c.csidl, "\\\\server\\share\\Desktop");
    } else {
        sim::SetKnownFolder(c.csidl, "");
    }
}

bool StartsWith(const std::string& s, const std::string& start) {
    return s.compare(0, start.size(), start) == 0;
}

TEST(UnknownKnownFolder, StepsBelowItAreSkippedAndTheUserIsTold) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Folders f;
        LayOutWithUnknown(f, c);

        EXPECT_NE(kRemoved, RemoveProduct());

        ExpectNoDriveRootPath();
        for (const std::string& path : kBait) EXPECT_TRUE(sim::Exists(path)) << path;
        // Every path touched lies below a folder that was learnt.
        std::string unknown = PathOf(f, c.csidl);
        for (const sim::Call& call : sim::Calls()) {
            if (call.op != "FindFirstFileExW" && call.op != "DeleteFileW" && call.op != "GetFileAttributesW") continue;
            std::string path = StartsWith(call.args[0], "\\\\?\\") ? call.args[0].substr(4) : call.args[0];
            EXPECT_FALSE(StartsWith(path, unknown)) << call.op << "(" << call.args[0] << ")";
        }
        for (const std::string& tree : DeletedTrees()) EXPECT_FALSE(StartsWith(tree, unknown)) << tree;
        ExpectHandlesClosed();
    }
}

// What a lookup gave that is no full path on a drive is never composed from, whichever removal
// runs (with the Plus edition only the Free edition's own files are checked and deleted, one by
// one) and whether or not the system can tell a file's final path: no call names a path below it,
// and the product's names where a drive-relative path would land (the current folder of C:) stay.
TEST(UnknownKnownFolder, NothingIsComposedFromAFolderNotOnADrive) {
    struct Variation {
        const char* name;
        bool plus;
        bool finalPath;
    };
    const Variation variations[] = {
        {"Free alone", false, true},
        {"with Plus", true, true},
        {"Free alone, no GetFinalPathNameByHandleW", false, false},
        {"with Plus, no GetFinalPathNameByHandleW", true, false},
    };
    const std::string landing = "C:\\users\\tester\\pf";
    const std::vector<std::string> bait = {landing + "\\" + kShortcut, landing + "\\Kestrune\\Orlavex\\" + kShortcut,
                                           landing + "\\Kestrune\\Orlavex\\OrlavexFree.exe",
                                           landing + "\\Kestrune\\Orlavex\\UninstallFree.exe"};
    for (const Case& c : kCases) {
        if (c.lookup != Lookup::Share && c.lookup != Lookup::DriveRelative) continue;
        const std::string given = c.lookup == Lookup::Share ? "\\\\server\\share\\Desktop" : "C:pf";
        for (const Variation& v : variations) {
            SCOPED_TRACE(std::string(c.name) + ", " + v.name);
            Folders f;
            LayOutWithUnknown(f, c);
            if (v.plus) sim::AddFile(f.PlusExe());
            if (!v.finalPath) sim::HideExport("GetFinalPathNameByHandleW");
            for (const std::string& path : bait) sim::AddFile(path, "not ours");

            EXPECT_NE(0u, RemoveProduct() & kFolderUnknown);

            for (const sim::Call& call : sim::Calls()) {
                for (const std::string& arg : call.args) {
                    const std::string path = StartsWith(arg, "\\\\?\\") ? arg.substr(4) : arg;
                    EXPECT_FALSE(StartsWith(path, given + "\\")) << call.op << "(" << arg << ")";
                }
            }
            for (const std::string& path : bait) EXPECT_EQ("not ours", sim::FileContent(path)) << path;
            ExpectHandlesClosed();
        }
    }
}

// What each unknown folder leaves. Without the program-files folder the edition cannot be told,
// so what the Plus edition would share stays.
TEST(UnknownKnownFolder, WhatStaysAndWhatGoes) {
    Folders f;
    struct Expected {
        int csidl;
        std::vector<std::string> stays, goes;
        bool userKeyStays;
    };
    const Expected expectations[] = {
        {CSIDL_COMMON_PROGRAMS,
         {f.ProgramsShortcut(), f.MenuShortcut(), f.MenuMaker()},
         {f.DesktopShortcut(), f.ProgramFolder(), f.FilesMaker()},
         false},
        {CSIDL_PROGRAM_FILES,
         {f.MenuProduct() + "\\Orlavex Help.lnk", f.FreeExe(), f.Uninstaller(), f.ProgramFolder() + "\\readme.txt"},
         {f.DesktopShortcut(), f.ProgramsShortcut(), f.MenuShortcut()},
         true},
        {CSIDL_COMMON_DESKTOPDIRECTORY,
         {f.DesktopShortcut()},
         {f.ProgramsShortcut(), f.MenuMaker(), f.FilesMaker()},
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LayOutWithUnknown(f, c);
        RemoveProduct();
        for (const Expected& e : expectations) {
            if (e.csidl != c.csidl) continue;
            for (const std::string& path : e.stays) EXPECT_TRUE(sim::Exists(path)) << "stays: " << path;
            for (const std::string& path : e.goes) EXPECT_FALSE(sim::Exists(path)) << "goes: " << path;
            EXPECT_EQ(e.userKeyStays, sim::KeyExists(HKEY_CURRENT_USER, kUserKey));
        }
        // Without the program-files folder nothing of the program was even tried: its entry, the way
        // back to this uninstaller, stays.
        EXPECT_EQ(c.csidl == CSIDL_PROGRAM_FILES, sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    }
}

// A known folder whose name holds a letter another one is a look-alike of ('\u014d' beside 'o'): the
// real folder is the one used; the look-alike's files under the product's names, and a user's
// file there, stay untouched.
TEST(LookAlikeKnownFolder, TheRealFolderIsUsed) {
    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAM_FILES, CSIDL_COMMON_DESKTOPDIRECTORY}) {
        SCOPED_TRACE(csidl);
        const Folders lookAlike;
        Folders f;
        std::string& known = csidl == CSIDL_COMMON_PROGRAMS ? f.programs
                             : csidl == CSIDL_PROGRAM_FILES ? f.programFiles
                                                            : f.desktop;
        known = RealFolderOf(known);
        LayOutFree(f);
        const std::vector<std::string> planted = {lookAlike.DesktopShortcut(), lookAlike.ProgramsShortcut(),
                                                  lookAlike.FreeExe(), lookAlike.MenuShortcut(),
                                                  PathOf(lookAlike, csidl) + "\\the user's file.txt"};
        for (const std::string& path : planted)
            if (StartsWith(path, PathOf(lookAlike, csidl) + "\\")) sim::AddFile(path, "not ours");

        EXPECT_EQ(kRemoved, RemoveProduct());

        for (const std::string& path : planted) {
            if (StartsWith(path, PathOf(lookAlike, csidl) + "\\")) {
                EXPECT_EQ("not ours", sim::FileContent(path)) << path;
            }
        }
        for (const std::string& path : {f.DesktopShortcut(), f.ProgramsShortcut(), f.MenuProduct(), f.ProgramFolder()})
            EXPECT_FALSE(sim::Exists(path)) << path;
        ExpectHandlesClosed();
    }
}

TEST(UnknownKnownFolder, NoneLearntTouchesNoFile) {
    Folders f;
    LayOutFree(f);
    for (const std::string& path : kBait) sim::AddFile(path);
    sim::FailKnownFolder(CSIDL_COMMON_PROGRAMS);
    sim::SetKnownFolder(CSIDL_PROGRAM_FILES, "");
    sim::FailKnownFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
    std::vector<std::string> before = sim::Tree();

    EXPECT_NE(kRemoved, RemoveProduct());

    EXPECT_EQ(before, sim::Tree());
    EXPECT_EQ(0,
              sim::CallCount("FindFirstFileExW") + sim::CallCount("DeleteFileW") + sim::CallCount("SHFileOperationW"));
    EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey));
    ExpectHandlesClosed();
}

}  // namespace

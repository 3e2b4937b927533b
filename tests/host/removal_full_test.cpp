// A Free installation with nothing else of the maker's: everything of the product goes, in a fixed
// order, and nothing of anyone else's.
#include <string>
#include <vector>

#include "tests/host/installation.h"

namespace {

using namespace installation;

// The call sequence of a complete removal from the given known folders.
std::vector<std::string> ExpectedTrace(const Folders& f) {
    return {
        "SHGetSpecialFolderPathA(NULL, 23, 0)",
        "SHGetSpecialFolderPathA(NULL, 38, 0)",
        "SHGetSpecialFolderPathA(NULL, 25, 0)",
        "FindFirstFileA(" + f.PlusExe() + ")",
        "DeleteFileA(" + f.DesktopShortcut() + ")",
        "DeleteFileA(" + f.ProgramsShortcut() + ")",
        // Each tree is walked for links before the shell deletes it.
        "FindFirstFileA(" + f.MenuProduct() + "\\*.*)",
        "SHFileOperationA(" + f.MenuProduct() + ")",
        "FindFirstFileA(" + f.ProgramFolder() + "\\*.*)",
        "FindFirstFileA(" + f.ProgramFolder() + "\\plugins\\*.*)",
        "FindFirstFileA(" + f.ProgramFolder() + "\\samples\\*.*)",
        "SHFileOperationA(" + f.ProgramFolder() + ")",
        "FindFirstFileA(" + f.MenuMaker() + "\\*.*)",  // the emptiness probe
        "FindFirstFileA(" + f.MenuMaker() + "\\*.*)",  // the walk
        "SHFileOperationA(" + f.MenuMaker() + ")",
        "FindFirstFileA(" + f.FilesMaker() + "\\*.*)",
        "FindFirstFileA(" + f.FilesMaker() + "\\*.*)",
        "SHFileOperationA(" + f.FilesMaker() + ")",
        "RegOpenKeyExA(HKCU, Software\\Kestrune, 0, 2)",
        // Each key is searched for registry links, each subkey opened as itself, before the
        // shell deletes it.
        "RegOpenKeyExA(key, Orlavex, 8, 196633)",
        "RegOpenKeyExA(key, Filters, 8, 196633)",
        "SHDeleteKeyA(key, Orlavex)",
        "RegOpenKeyExA(HKLM, Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall, 0, 131103)",
        "RegOpenKeyExA(key, Orlavex Free Image Editor, 8, 196633)",
        "SHDeleteKeyA(key, Orlavex Free Image Editor)",
    };
}

void ExpectCompleteRemoval(const Folders& f) {
    std::vector<std::string> untouched = TreeWithoutProduct(f);
    LayOutFree(f);

    EXPECT_EQ(0, RemoveProduct());

    EXPECT_EQ(ExpectedTrace(f), Trace({"SHGetSpecialFolderPathA", "FindFirstFileA", "DeleteFileA", "SHFileOperationA",
                                       "RegOpenKeyExA", "SHDeleteKeyA"}));
    EXPECT_EQ(untouched, sim::Tree());
    EXPECT_FALSE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey));
    EXPECT_FALSE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey + "\\Filters"));
    EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, kMakerKey)) << "the maker's key is never deleted";
    EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, "Software\\Brushwick"));
    EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, kOtherEntryKey));
    ExpectHandlesClosed();
}

TEST(FullRemoval, EverythingOfTheProductGoesInOrder) {
    ExpectCompleteRemoval(Folders());
}

TEST(FullRemoval, EachFolderDeletionIsOnePermanentSilentShellDelete) {
    Folders f;
    LayOutFree(f);
    RemoveProduct();

    const std::vector<std::string> expected = {f.MenuProduct(), f.ProgramFolder(), f.MenuMaker(), f.FilesMaker()};
    EXPECT_EQ(expected, DeletedTrees());
    ASSERT_EQ(expected.size(), sim::ShellRequests().size());
    for (const sim::ShellRequest& request : sim::ShellRequests()) {
        SCOPED_TRACE(request.from.empty() ? std::string("(empty list)") : request.from[0]);
        EXPECT_EQ(nullptr, request.hwnd);
        EXPECT_EQ((UINT)FO_DELETE, request.func);
        EXPECT_EQ(1u, request.from.size()) << "a one-entry list closed by a second NUL";
        EXPECT_TRUE(request.toIsNull);
        EXPECT_EQ(0x510, request.flags);
        EXPECT_EQ(0, request.flags & FOF_ALLOWUNDO) << "nothing goes to the recycle bin";
        EXPECT_EQ(FALSE, request.anyAborted);
        EXPECT_TRUE(request.mappingsIsNull);
        EXPECT_FALSE(request.titleIsNull);
        EXPECT_EQ("Deleting Files", request.title);
    }
}

// Known folders as long as the platform gives them: every composed path comes out whole. Below
// such a folder the product's trees reach past MAX_PATH, where the narrow calls cannot search them
// for links: they stay, untouched, and the user is told.
TEST(FullRemoval, LongestKnownFolders) {
    struct Case {
        const char* name;
        bool programs, programFiles, desktop;
    };
    const Case cases[] = {
        {"programs folder", true, false, false},
        {"program-files folder", false, true, false},
        {"desktop folder", false, false, true},
        {"all three", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders f;
        if (c.programs) f.programs = LongFolder("C:\\Menu");
        if (c.programFiles) f.programFiles = LongFolder("C:\\Apps");
        if (c.desktop) f.desktop = LongFolder("C:\\Desk");
        ASSERT_EQ(MAX_PATH - 1u, (c.programs ? f.programs : c.programFiles ? f.programFiles : f.desktop).size());
        if (!c.programs && !c.programFiles) {
            ExpectCompleteRemoval(f);
            continue;
        }
        LayOutFree(f);
        std::vector<std::string> kept = sim::Tree(c.programs ? f.MenuProduct() : f.ProgramFolder());
        EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, RemoveProduct());
        EXPECT_EQ(kept, sim::Tree(c.programs ? f.MenuProduct() : f.ProgramFolder()));
        EXPECT_FALSE(sim::Exists(f.DesktopShortcut()));
        for (const std::string& deleted : DeletedTrees()) {
            EXPECT_FALSE(c.programs && deleted == f.MenuProduct()) << deleted;
            EXPECT_FALSE(c.programFiles && deleted == f.ProgramFolder()) << deleted;
        }
        ExpectHandlesClosed();
    }
}

}  // namespace

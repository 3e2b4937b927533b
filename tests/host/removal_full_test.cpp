// A Free installation with nothing else of the maker's: everything of the product goes, in a fixed
// order, and nothing of anyone else's.
#include <string>
#include <vector>

#include "tests/host/installation.h"

namespace {

using namespace installation;

// The "\\?\" form in which the removal names a path to the file calls.
std::string W(const std::string& path) {
    return "\\\\?\\" + path;
}

// How the program folder's own entries but the uninstaller go, in the order a search gives them:
// each file by its "\\?\" path, then the folders in one shell delete (its list joined by "|").
std::vector<std::string> AllButTheUninstaller(const Folders& f) {
    std::vector<std::string> deletes;
    std::string folders;
    for (const std::string& path : sim::Tree(f.ProgramFolder())) {
        if (path.find('\\', f.ProgramFolder().size() + 1) != std::string::npos || path == f.Uninstaller()) continue;
        if (sim::IsFolder(path))
            folders += (folders.empty() ? "" : "|") + path;
        else
            deletes.push_back("DeleteFileW(" + W(path) + ")");
    }
    deletes.push_back("SHFileOperationW(" + folders + ")");
    return deletes;
}

// The call sequence of a complete removal from the given known folders; allButTheUninstaller as
// AllButTheUninstaller gave it before the removal.
std::vector<std::string> ExpectedTrace(const Folders& f, const std::vector<std::string>& allButTheUninstaller) {
    const std::vector<std::string>& deletes = allButTheUninstaller;
    std::vector<std::string> trace = {
        "SHGetSpecialFolderPathW(NULL, CSIDL_COMMON_PROGRAMS, 0)",
        "SHGetSpecialFolderPathW(NULL, CSIDL_PROGRAM_FILES, 0)",
        "SHGetSpecialFolderPathW(NULL, CSIDL_COMMON_DESKTOPDIRECTORY, 0)",
        "FindFirstFileExW(" + W(f.PlusExe()) + ")",
        // Before anything goes, each tree is walked: every entry must be able to go.
        "FindFirstFileExW(" + W(f.MenuProduct()) + "\\*)",
        "FindFirstFileExW(" + W(f.ProgramFolder()) + "\\*)",
        "FindFirstFileExW(" + W(f.ProgramFolder()) + "\\Brushes\\*)",
        "FindFirstFileExW(" + W(f.ProgramFolder()) + "\\Brushes\\Textures\\*)",
        "FindFirstFileExW(" + W(f.ProgramFolder()) + "\\Filters\\*)",
        "FindFirstFileExW(" + W(f.ProgramFolder()) + "\\Help\\*)",
        "FindFirstFileExW(" + W(f.ProgramFolder()) + "\\samples\\*)",
        "DeleteFileW(" + W(f.DesktopShortcut()) + ")",
        "DeleteFileW(" + W(f.ProgramsShortcut()) + ")",
        "SHFileOperationW(" + f.MenuProduct() + ")",
        // The program folder: everything but the uninstaller, then the uninstaller and the folder.
        "FindFirstFileExW(" + W(f.ProgramFolder()) + "\\*)",
    };
    trace.insert(trace.end(), deletes.begin(), deletes.end());
    const std::vector<std::string> rest = {
        "FindFirstFileExW(" + W(f.ProgramFolder()) + "\\*)",  // nothing but the uninstaller is left
        "DeleteFileW(" + W(f.Uninstaller()) + ")",
        "FindFirstFileExW(" + W(f.MenuMaker()) + "\\*)",  // the emptiness probes
        "SHFileOperationW(" + f.MenuMaker() + ")",
        "FindFirstFileExW(" + W(f.FilesMaker()) + "\\*)",
        "SHFileOperationW(" + f.FilesMaker() + ")",
        "RegOpenKeyExW(HKCU, Software\\Kestrune, 0, KEY_SET_VALUE)",
        // Each key is searched for registry links, each subkey opened as itself, before the
        // shell deletes it.
        "RegOpenKeyExW(key, Orlavex, REG_OPTION_OPEN_LINK, KEY_READ|DELETE)",
        "RegOpenKeyExW(key, Recent, REG_OPTION_OPEN_LINK, KEY_READ|DELETE)",
        "SHDeleteKeyW(key, Orlavex)",
        "RegOpenKeyExW(HKLM, Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall, 0, KEY_READ|KEY_WRITE)",
        "RegOpenKeyExW(key, Orlavex Free Image Editor, REG_OPTION_OPEN_LINK, KEY_READ|DELETE)",
        "SHDeleteKeyW(key, Orlavex Free Image Editor)",
    };
    trace.insert(trace.end(), rest.begin(), rest.end());
    return trace;
}

void ExpectCompleteRemoval(const Folders& f) {
    std::vector<std::string> untouched = TreeWithoutProduct(f);
    LayOutFree(f);
    const std::vector<std::string> allButTheUninstaller = AllButTheUninstaller(f);

    EXPECT_EQ(kRemoved, RemoveProduct());

    EXPECT_EQ(ExpectedTrace(f, allButTheUninstaller),
              Trace({"SHGetSpecialFolderPathW", "FindFirstFileExW", "DeleteFileW", "SHFileOperationW", "RegOpenKeyExW",
                     "SHDeleteKeyW"}));
    EXPECT_EQ(untouched, sim::Tree());
    EXPECT_FALSE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey));
    EXPECT_FALSE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey + "\\Recent"));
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
    std::string folders;
    for (const std::string& path : sim::Tree(f.ProgramFolder()))
        if (path.find('\\', f.ProgramFolder().size() + 1) == std::string::npos && sim::IsFolder(path))
            folders += (folders.empty() ? "" : "|") + path;
    std::vector<std::string> expected = {f.MenuProduct(), folders};
    RemoveProduct();
    for (const std::string& last : {f.MenuMaker(), f.FilesMaker()}) expected.push_back(last);
    std::vector<std::string> lists;
    for (const sim::ShellRequest& request : sim::ShellRequests()) {
        std::string list;
        for (const std::string& entry : request.from) list += (list.empty() ? "" : "|") + entry;
        lists.push_back(list);
    }
    EXPECT_EQ(expected, lists) << "each list closed by a second NUL";
    for (const sim::ShellRequest& request : sim::ShellRequests()) {
        SCOPED_TRACE(request.from.empty() ? std::string("(empty list)") : request.from[0]);
        EXPECT_EQ(nullptr, request.hwnd);
        EXPECT_EQ((UINT)FO_DELETE, request.func);
        EXPECT_TRUE(request.toIsNull);
        EXPECT_EQ(0x510, request.flags);
        EXPECT_EQ(0, request.flags & FOF_ALLOWUNDO) << "nothing goes to the recycle bin";
        EXPECT_EQ(FALSE, request.anyAborted);
        EXPECT_TRUE(request.mappingsIsNull);
        EXPECT_FALSE(request.titleIsNull);
        EXPECT_EQ("Deleting Files", request.title);
    }
}

// Known folders as long as the platform gives them: every composed path comes out whole, and the
// product's trees below them, which reach past MAX_PATH, are walked in their "\\?\" form and go.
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
        ExpectCompleteRemoval(f);
    }
}

// A product folder of exactly MAX_PATH characters: every path composed below the known folder is
// whole, so a folder of a cut name beside it (another product's) is never reached, and a product
// folder that stays is never a success.
TEST(FullRemoval, AProductFolderOfExactlyMaxPath) {
    struct Case {
        const char* name;
        bool programs;  // else the program-files folder
    };
    const size_t knownLength = MAX_PATH - std::string("\\Kestrune\\Orlavex").size();
    for (const Case& c : {Case{"Start-menu product folder", true}, Case{"program folder", false}}) {
        SCOPED_TRACE(c.name);
        Folders f;
        std::string& known = c.programs ? f.programs : f.programFiles;
        known = LongFolder("C:\\Long").substr(0, knownLength);
        const std::string product = c.programs ? f.MenuProduct() : f.ProgramFolder();
        const std::string maker = c.programs ? f.MenuMaker() : f.FilesMaker();
        ASSERT_EQ((size_t)MAX_PATH, product.size());
        LayOutFree(f);
        const std::vector<std::string> cut = {maker + "\\Orlave\\other.exe", maker + "\\Orlav\\other.exe"};
        for (const std::string& path : cut) sim::AddFile(path);

        const RemovalOutcome outcome = RemoveProduct();

        for (const std::string& path : cut) EXPECT_TRUE(sim::Exists(path)) << path;
        EXPECT_TRUE(outcome != 0 || !sim::Exists(product)) << "a product folder stayed under the success box";
        for (const sim::Call& call : sim::Calls()) {
            if (call.args.empty() || call.args[0].compare(0, known.size(), known) != 0) continue;
            const std::string& path = call.args[0];
            bool whole = path == known || path == known + "\\" + kShortcut || path == maker ||
                         path == maker + "\\*.*" || path == product ||
                         path.compare(0, product.size() + 1, product + "\\") == 0;
            EXPECT_TRUE(whole) << call.op << "(" << path << ")";
        }
        for (const sim::ShellRequest& request : sim::ShellRequests()) {
            for (const std::string& from : request.from) {
                EXPECT_TRUE(from == product || from == maker ||
                            from.compare(0, product.size() + 1, product + "\\") == 0 ||
                            from.compare(0, known.size(), known) != 0)
                    << from;
            }
        }
        ExpectHandlesClosed();
    }
}

}  // namespace

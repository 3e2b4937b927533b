// A Free installation with nothing else of the maker's: everything of the product goes, in the
// orders that are the contract, and nothing of anyone else's.
#include <string>
#include <vector>

#include "tests/host/installation.h"

namespace {

using namespace installation;

void ExpectCompleteRemoval(const Folders& f) {
    std::vector<std::string> untouched = TreeWithoutProduct(f);
    LayOutFree(f);

    EXPECT_EQ(kRemoved, RemoveProduct());

    ExpectTheContractsOrders(f.Uninstaller(),
                             {f.DesktopShortcut(), f.ProgramsShortcut(), f.MenuProduct(), f.ProgramFolder() + "\\"});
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

TEST(FullRemoval, EverythingOfTheProductGoesInTheContractsOrders) {
    ExpectCompleteRemoval(Folders());
}

TEST(FullRemoval, EachProductFolderIsOnePermanentSilentShellDelete) {
    Folders f;
    LayOutFree(f);
    // The program folder's entries but the uninstaller, files and folders, in one list.
    std::string entries;
    for (const std::string& path : sim::Tree(f.ProgramFolder()))
        if (path.find('\\', f.ProgramFolder().size() + 1) == std::string::npos && path != f.Uninstaller())
            entries += (entries.empty() ? "" : "|") + path;
    // The maker folders, once empty, go as empty folders, never by the shell.
    const std::vector<std::string> expected = {f.MenuProduct(), entries};
    RemoveProduct();
    EXPECT_EQ((std::vector<std::string>{f.MenuMaker(), f.ProgramFolder(), f.FilesMaker()}), RemovedFolders());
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

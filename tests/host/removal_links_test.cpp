// Links inside the product's folders are removed as links before any tree goes to the shell, whose
// delete goes through them. What stays and which box, for each kind of link under Windows' and
// Wine's rules, are rows of the shared removal table (tests/tables/removal_table.cpp); here: a tree
// whose link stays is never handed to the shell, a walk that breaks off keeps its tree, a folder whose
// search yields nothing at all has nothing to walk, and a tree deeper than the walk can name stays.
#include <string>
#include <vector>

#include "tests/host/installation.h"

namespace {

using namespace installation;

const Folders kFolders;
// What links point to: the user's own files, and the maker's other product next to ours.
const std::string kUserBrushes = "C:\\users\\tester\\Documents\\Brushes";
const std::string kOtherProduct = kFolders.MenuMaker() + "\\Brushwick";

void LayOutTargets() {
    sim::AddFile(kUserBrushes + "\\round.brush", "the user's");
    sim::AddFile(kUserBrushes + "\\sets\\flat.brush", "the user's");
    sim::AddFile(kOtherProduct + "\\Brushwick.lnk", "another product");
}

// Where a link stays, its whole tree stays as it was: nothing in it is half deleted.
TEST(RemovalLinks, ATreeWithALinkThatStaysIsLeftAsItWas) {
    LayOutFree(kFolders);
    sim::SetLinkRules(sim::LinkRules::Wine);
    LayOutTargets();
    sim::AddFolderLink(kFolders.ProgramFolder() + "\\Brushes", kUserBrushes);
    const std::vector<std::string> program = sim::Tree(kFolders.ProgramFolder());

    EXPECT_EQ(kLinkStays, RemoveProduct());

    EXPECT_EQ(program, sim::Tree(kFolders.ProgramFolder()));
    EXPECT_TRUE(sim::Exists(kFolders.FilesMaker()));
    for (const std::string& tree : DeletedTrees()) EXPECT_NE(kFolders.ProgramFolder(), tree);
}

// A walk that cannot be completed does not know there is no link: the tree stays, and is told.
TEST(RemovalLinks, ATreeThatCannotBeSearchedThroughStays) {
    struct Fault {
        const char* name;
        const char* op;
        DWORD lastError;
    };
    for (const Fault& fault : {Fault{"a subfolder's search refused", "FindFirstFileExW", ERROR_ACCESS_DENIED},
                               Fault{"a search that breaks off", "FindNextFileW", ERROR_NOT_ENOUGH_MEMORY}}) {
        SCOPED_TRACE(fault.name);
        // The program folder's walk, as a clean run makes it: its search into "Brushes", or the
        // second entry of its own search.
        LayOutFree(kFolders);
        sim::ClearCalls();
        RemoveProduct();
        const bool first = std::string(fault.op) == "FindFirstFileExW";
        const std::string root = "\\\\?\\" + kFolders.ProgramFolder() + "\\*";
        int nth = 0, searches = 0, nexts = 0, nextsInRoot = -1;
        for (const sim::Call& call : sim::Calls()) {
            if (call.op == "FindFirstFileExW") {
                ++searches;
                if (first && nth == 0 && call.args[0] == "\\\\?\\" + kFolders.ProgramFolder() + "\\Brushes\\*")
                    nth = searches;
                if (nextsInRoot < 0 && call.args[0] == root) nextsInRoot = 0;
            } else if (call.op == "FindNextFileW") {
                ++nexts;
                if (!first && nextsInRoot >= 0 && ++nextsInRoot == 2 && nth == 0) nth = nexts;
            }
        }
        ASSERT_NE(0, nth);

        LayOutFree(kFolders);
        const std::vector<std::string> before = sim::Tree();
        sim::FailCall(fault.op, nth, first ? -1 : FALSE, fault.lastError);

        EXPECT_EQ(kTreeUnreadable, RemoveProduct());

        // Told before anything went: the whole product stays.
        EXPECT_EQ(before, sim::Tree());
        ExpectHandlesClosed();
    }
}

// The ordinals of the searches into the program folder's subfolders named, in a clean run, in the
// order made.
std::vector<int> SearchesInto(const std::vector<std::string>& subfolders) {
    LayOutFree(kFolders);
    sim::ClearCalls();
    RemoveProduct();
    std::vector<int> ordinals;
    int nth = 0;
    for (const sim::Call& call : sim::CallsOf("FindFirstFileExW")) {
        ++nth;
        for (const std::string& name : subfolders)
            if (call.args[0] == "\\\\?\\" + kFolders.ProgramFolder() + "\\" + name + "\\*") ordinals.push_back(nth);
    }
    return ordinals;
}

// Some file systems give no "." and ".." at all: a subfolder whose search yields no entry is empty to
// the walk, which goes on with the rest; and one such folder says nothing of the next one's search.
TEST(RemovalLinks, ASubfolderWhoseSearchYieldsNothingHasNothingToWalk) {
    // Folders without subfolders, so that the ordinals of the searches after them stay as they were.
    const std::vector<int> subfolders = SearchesInto({"Help", "samples"});
    ASSERT_EQ(2u, subfolders.size());
    struct Case {
        const char* name;
        bool laterRefused;
        RemovalOutcome outcome;
    };
    for (const Case& c :
         {Case{"alone", false, kRemoved}, Case{"then another's search refused", true, kTreeUnreadable}}) {
        SCOPED_TRACE(c.name);
        LayOutFree(kFolders);
        const std::vector<std::string> before = sim::Tree();
        sim::FailCall("FindFirstFileExW", subfolders.front(), -1, ERROR_FILE_NOT_FOUND);
        if (c.laterRefused) sim::FailCall("FindFirstFileExW", subfolders.back(), -1, ERROR_ACCESS_DENIED);

        EXPECT_EQ(c.outcome, RemoveProduct());

        if (c.outcome == kRemoved) {
            EXPECT_FALSE(sim::Exists(kFolders.ProgramFolder()));
            EXPECT_FALSE(sim::Exists(kFolders.FilesMaker()));
        } else {
            EXPECT_EQ(before, sim::Tree());
        }
        ExpectHandlesClosed();
    }
}

// A folder moved into another can end up deeper than any path can name. The walk searches a folder
// only while its "\\?\" path leaves room for a separator, the longest name and the terminator within
// the longest path (32,507 characters at most); a tree it cannot search to its end stays. Host only:
// Wine's file system allows no such depth.
TEST(RemovalLinks, ATreeDeeperThanTheWalkCanNameStays) {
    const size_t kLongestSearched = 32768 - 1 - MAX_PATH - 1;
    struct Case {
        const char* name;
        size_t length;  // of the deepest folder's "\\?\" path
        RemovalOutcome outcome;
    };
    const Case cases[] = {
        {"the longest folder the walk searches", kLongestSearched, kRemoved},
        {"one character longer", kLongestSearched + 1, kTreeUnreadable},
        {"past the longest path, moved there", 40000, kTreeUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutFree(kFolders);
        std::string deepest = kFolders.ProgramFolder() + "\\deep";
        const size_t prefix = std::string("\\\\?\\").size();
        while (prefix + deepest.size() < c.length) {
            const size_t left = c.length - prefix - deepest.size();
            // Parts of at most 255 characters, none shorter than one.
            const size_t part = left > 256 ? (left - 256 >= 2 ? 255 : 253) : left - 1;
            deepest += "\\" + std::string(part, 'x');
        }
        ASSERT_EQ(c.length, prefix + deepest.size());
        sim::AddFile(deepest + "\\a.txt", "deep");
        const std::vector<std::string> before = sim::Tree();

        EXPECT_EQ(c.outcome, RemoveProduct());

        if (c.outcome == kRemoved) {
            EXPECT_FALSE(sim::Exists(kFolders.ProgramFolder()));
        } else {
            EXPECT_EQ(before, sim::Tree());
        }
        ExpectHandlesClosed();
    }
}

}  // namespace

// Links inside the product's folders are removed as links before any tree goes to the shell, whose
// delete goes through them. What stays and which box, for each kind of link under Windows' and
// Wine's rules, are rows of the shared removal table (tests/tables/removal_table.cpp); here: a tree
// whose link stays is never handed to the shell, and a walk that breaks off keeps its tree.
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
        LayOutFree(kFolders);
        const std::vector<std::string> before = sim::Tree();
        // The program folder's walk: its own search is the edition probe's and the Start-menu
        // folder's after; the one into "Brushes" is the fourth search.
        const bool first = std::string(fault.op) == "FindFirstFileExW";
        sim::FailCall(fault.op, first ? 4 : 6, first ? -1 : FALSE, fault.lastError);

        EXPECT_EQ(kTreeUnreadable, RemoveProduct());

        // Told before anything went: the whole product stays.
        EXPECT_EQ(before, sim::Tree());
        ExpectHandlesClosed();
    }
}

}  // namespace

// Links inside the product's folders are removed as links before any tree goes to the shell, whose
// delete goes through them: what a link points to (the user's files, the maker's other products)
// is never touched. A link that cannot be removed keeps its tree, and the user is told.
#include <string>
#include <vector>

#include "tests/host/installation.h"

namespace {

using namespace installation;

const Folders kF;
// What links point to: the user's own files, and the maker's other product next to ours.
const std::string kUserBrushes = "C:\\users\\tester\\Documents\\Brushes";
const std::string kOtherProduct = kF.MenuMaker() + "\\Brushwick";

struct LinkCase {
    const char* name;
    sim::LinkRules rules;
    void (*arrange)();
    bool success;                        // the outcome is 0
    std::vector<std::string> treesGone;  // product trees that must be gone afterwards
};

void LayOutTargets() {
    sim::AddFile(kUserBrushes + "\\round.brush", "the user's");
    sim::AddFile(kUserBrushes + "\\sets\\flat.brush", "the user's");
    sim::AddFile(kOtherProduct + "\\Brushwick.lnk", "another product");
}

const sim::LinkRules kWindows = sim::LinkRules::Windows;
const sim::LinkRules kWine = sim::LinkRules::Wine;

const LinkCase kCases[] = {
    // Windows removes a link as a link; the trees then go whole.
    {"folder link in the program folder to the user's files",
     kWindows,
     [] { sim::AddFolderLink(kF.ProgramFolder() + "\\Brushes", kUserBrushes); },
     true,
     {kF.ProgramFolder(), kF.FilesMaker()}},
    {"folder link deep in the program folder",
     kWindows,
     [] { sim::AddFolderLink(kF.ProgramFolder() + "\\plugins\\more", kUserBrushes); },
     true,
     {kF.ProgramFolder()}},
    {"file link in the program folder",
     kWindows,
     [] { sim::AddFileLink(kF.ProgramFolder() + "\\round.brush", kUserBrushes + "\\round.brush"); },
     true,
     {kF.ProgramFolder()}},
    {"folder link in the Start-menu folder back to the maker folder",
     kWindows,
     [] { sim::AddFolderLink(kF.MenuProduct() + "\\Kestrune", kF.MenuMaker()); },
     true,
     {kF.MenuProduct()}},
    // Wine cannot remove a folder link: its tree stays as it was.
    {"Wine: folder link in the program folder to the user's files",
     kWine,
     [] { sim::AddFolderLink(kF.ProgramFolder() + "\\Brushes", kUserBrushes); },
     false,
     {kF.MenuProduct()}},
    {"Wine: folder link in the Start-menu folder back to the maker folder",
     kWine,
     [] { sim::AddFolderLink(kF.MenuProduct() + "\\Kestrune", kF.MenuMaker()); },
     false,
     {kF.ProgramFolder()}},
    // Wine shows a file link as a plain file; where it leads gives it away, and it keeps its tree.
    {"Wine: file link in the program folder",
     kWine,
     [] { sim::AddFileLink(kF.ProgramFolder() + "\\round.brush", kUserBrushes + "\\round.brush"); },
     false,
     {kF.MenuProduct()}},
    // The product's own folder is a link: the link may go, what it points to stays, and is told.
    {"program folder itself a link",
     kWindows,
     [] {
         sim::AddFile(kUserBrushes + "\\OrlavexFree.exe");
         sim::AddFolderLink(kF.ProgramFolder(), kUserBrushes);
     },
     false,
     {kF.MenuProduct()}},
    {"Wine: program folder itself a link",
     kWine,
     [] {
         sim::AddFile(kUserBrushes + "\\OrlavexFree.exe");
         sim::AddFolderLink(kF.ProgramFolder(), kUserBrushes);
     },
     false,
     {kF.MenuProduct()}},
    // The maker's folder is a link: the product folder in it would be reached through the link.
    {"maker's program-files folder a link",
     kWindows,
     [] {
         sim::AddFile(kUserBrushes + "\\Orlavex\\OrlavexFree.exe");
         sim::AddFolderLink(kF.FilesMaker(), kUserBrushes);
     },
     false,
     {kF.MenuProduct()}},
};

// Every file and folder below the link targets, with its content, as the case laid it out.
std::vector<std::string> Targets() {
    std::vector<std::string> out;
    for (const std::string& top : {kUserBrushes, kOtherProduct})
        for (const std::string& path : sim::Tree(top))
            out.push_back(path + "=" + (sim::IsFolder(path) ? "" : sim::FileContent(path)));
    return out;
}

TEST(RemovalLinks, NothingALinkPointsToIsTouched) {
    for (const LinkCase& c : kCases) {
        SCOPED_TRACE(c.name);
        LayOutFree(kF);
        sim::SetLinkRules(c.rules);
        LayOutTargets();
        c.arrange();
        const std::vector<std::string> targets = Targets();
        ASSERT_FALSE(targets.empty());

        const int outcome = RemoveProduct();

        EXPECT_EQ(targets, Targets()) << "what a link points to was touched";
        EXPECT_EQ(c.success, outcome == 0) << "outcome " << outcome;
        for (const std::string& tree : c.treesGone) EXPECT_FALSE(sim::Exists(tree)) << tree;
        ExpectHandlesClosed();
    }
}

// Where a link stays, its whole tree stays as it was: nothing in it is half deleted.
TEST(RemovalLinks, ATreeWithALinkThatStaysIsLeftAsItWas) {
    LayOutFree(kF);
    sim::SetLinkRules(sim::LinkRules::Wine);
    LayOutTargets();
    sim::AddFolderLink(kF.ProgramFolder() + "\\Brushes", kUserBrushes);
    const std::vector<std::string> program = sim::Tree(kF.ProgramFolder());

    EXPECT_EQ(ERROR_DIR_NOT_EMPTY, RemoveProduct());

    EXPECT_EQ(program, sim::Tree(kF.ProgramFolder()));
    EXPECT_TRUE(sim::Exists(kF.FilesMaker()));
    for (const std::string& tree : DeletedTrees()) EXPECT_NE(kF.ProgramFolder(), tree);
}

// A walk that cannot be completed does not know there is no link: the tree stays, and is told.
TEST(RemovalLinks, ATreeThatCannotBeSearchedThroughStays) {
    struct Fault {
        const char* name;
        const char* op;
        DWORD lastError;
    };
    for (const Fault& fault : {Fault{"a subfolder's search refused", "FindFirstFileA", ERROR_ACCESS_DENIED},
                               Fault{"a search that breaks off", "FindNextFileA", ERROR_NOT_ENOUGH_MEMORY}}) {
        SCOPED_TRACE(fault.name);
        LayOutFree(kF);
        const std::vector<std::string> program = sim::Tree(kF.ProgramFolder());
        // The program folder's walk: its own search is the edition probe's and the Start-menu
        // folder's after; the one into "plugins" is the fourth search.
        const bool first = std::string(fault.op) == "FindFirstFileA";
        sim::FailCall(fault.op, first ? 4 : 6, first ? -1 : FALSE, fault.lastError);

        EXPECT_EQ((int)fault.lastError, RemoveProduct());

        EXPECT_EQ(program, sim::Tree(kF.ProgramFolder()));
        EXPECT_FALSE(sim::Exists(kF.MenuProduct()));
        ExpectHandlesClosed();
    }
}

}  // namespace

// The link checks when one of their own calls goes wrong for one entry: where the removal cannot
// learn where something leads, open what the search listed, or a link it removed is still there,
// the tree or the shortcut stays and nothing a link points to is touched. Each case names the
// entry whose call goes wrong; the call's ordinal is found in a clean run of the same layout.
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/installation.h"

namespace {

using namespace installation;

const Folders kFolders;
const std::string kNotes = kFolders.desktop + "\\Brushwick notes.txt";
const std::string kOtherExe = kFolders.programFiles + "\\Brushwick\\Brushwick.exe";
const std::string kOtherFolder = kFolders.programFiles + "\\Brushwick";
// Someone's file in the Start-menu folder the Plus edition keeps, named like a Free file.
const std::string kSomeonesFile = kFolders.MenuProduct() + "\\OrlavexFree.exe";

std::string Wide(const std::string& path) {
    return "\\\\?\\" + path;
}

struct Case {
    const char* name;
    sim::LinkRules rules;
    std::function<void()> layOut;  // after the Free installation
    const char* op;                // the call that goes wrong...
    std::string entry;             // ...for this entry: its own call, or the final path of what was opened
    long long result;
    DWORD lastError;
    std::vector<std::string> intact;  // folders whose whole tree stays as it was, and files with their content
    bool errorBox;                    // the outcome is non-zero
};

// The ordinal of op's call for entry in a run of RemoveProduct; 0 when there is none. A final path
// belongs to the entry opened last before it.
int OrdinalFor(const std::string& op, const std::string& entry) {
    int nth = 0;
    std::string opened;
    for (const sim::Call& call : sim::Calls()) {
        if (call.op == "CreateFileW") opened = call.args[0];
        if (call.op != op) continue;
        ++nth;
        const std::string& about = op == "GetFinalPathNameByHandleW" ? opened : call.args[0];
        if (about == Wide(entry)) return nth;
    }
    return 0;
}

void LayOut(const Case& c) {
    LayOutFree(kFolders);
    sim::SetLinkRules(c.rules);
    c.layOut();
}

const std::vector<Case> kCases = {
    // A tree whose own place is unknown has nothing to hold its entries' places against: even one
    // with no file in it is kept.
    {"the Start-menu folder's own final path unknown, a folder link in it",
     sim::LinkRules::Windows,
     [] {
         DeleteFileA(kFolders.MenuShortcut().c_str());
         DeleteFileA((kFolders.MenuProduct() + "\\Orlavex Help.lnk").c_str());
         sim::AddFolderLink(kFolders.MenuProduct() + "\\Kestrune", kFolders.MenuMaker());
     },
     "GetFinalPathNameByHandleW",
     kFolders.MenuProduct(),
     0,
     ERROR_NOT_ENOUGH_MEMORY,
     {kFolders.MenuProduct()},
     true},
    {"a file link's final path unknown",
     sim::LinkRules::Wine,
     [] { sim::AddFileLink(kFolders.ProgramFolder() + "\\Brushwick.exe", kOtherExe); },
     "GetFinalPathNameByHandleW",
     kFolders.ProgramFolder() + "\\Brushwick.exe",
     0,
     ERROR_NOT_ENOUGH_MEMORY,
     {kFolders.ProgramFolder(), kOtherExe},
     true},
    {"a file link that cannot be opened",
     sim::LinkRules::Wine,
     [] { sim::AddFileLink(kFolders.ProgramFolder() + "\\Brushwick.exe", kOtherExe); },
     "CreateFileW",
     kFolders.ProgramFolder() + "\\Brushwick.exe",
     -1,
     ERROR_SHARING_VIOLATION,
     {kFolders.ProgramFolder(), kOtherExe},
     true},
    // An entry the search lists but that will not open as itself is not gone: nothing can vouch
    // for it (a link that leads nowhere, on a system that lists one), and the whole product stays.
    {"a listed file that opens as not found",
     sim::LinkRules::Windows,
     [] {},
     "CreateFileW",
     kFolders.ProgramFolder() + "\\Orlavex.ini",
     -1,
     ERROR_FILE_NOT_FOUND,
     {kFolders.ProgramFolder(), kFolders.MenuProduct()},
     true},
    {"a listed file that opens as a loop of links",
     sim::LinkRules::Windows,
     [] {},
     "CreateFileW",
     kFolders.ProgramFolder() + "\\Orlavex.ini",
     -1,
     ERROR_CANT_RESOLVE_FILENAME,
     {kFolders.ProgramFolder(), kFolders.MenuProduct()},
     true},
    // The shortcut's deletion is not counted: the box is the success box.
    {"the desktop's own final path unknown, the desktop shortcut a file link",
     sim::LinkRules::Wine,
     [] {
         DeleteFileA(kFolders.DesktopShortcut().c_str());
         sim::AddFile(kNotes, "the notes");
         sim::AddFileLink(kFolders.DesktopShortcut(), kNotes);
     },
     "GetFinalPathNameByHandleW",
     kFolders.desktop,
     0,
     ERROR_NOT_ENOUGH_MEMORY,
     {kNotes},
     false},
    {"a folder link whose removal said yes and left it",
     sim::LinkRules::Wine,
     [] { sim::AddFolderLink(kFolders.ProgramFolder() + "\\Brushwick", kOtherFolder); },
     "RemoveDirectoryW",
     kFolders.ProgramFolder() + "\\Brushwick",
     TRUE,
     0,
     {kFolders.ProgramFolder(), kOtherFolder},
     true},
    {"a folder link whose removal failed with last error 0",
     sim::LinkRules::Wine,
     [] { sim::AddFolderLink(kFolders.ProgramFolder() + "\\Brushwick", kOtherFolder); },
     "RemoveDirectoryW",
     kFolders.ProgramFolder() + "\\Brushwick",
     FALSE,
     0,
     {kFolders.ProgramFolder(), kOtherFolder},
     true},
    // A final path said to be given and never written: what the buffer held from the place before
    // (the Start-menu folder, of the same length) must not be taken for the program folder's.
    {"the program folder's final path given without being written",
     sim::LinkRules::Wine,
     [] {
         sim::AddFile(kFolders.PlusExe());
         sim::AddFile(kSomeonesFile, "someone's");
         DeleteFileA(kFolders.FreeExe().c_str());
         sim::AddFileLink(kFolders.FreeExe(), kSomeonesFile);
     },
     "GetFinalPathNameByHandleW",
     kFolders.ProgramFolder(),
     (long long)Wide(kFolders.MenuProduct()).size(),
     0,
     {kSomeonesFile},
     false},
};

class RemovalLinkChecks : public ::testing::TestWithParam<size_t> {};

TEST_P(RemovalLinkChecks, WhatCannotBeToldStaysAndNothingALinkPointsToIsTouched) {
    const Case& c = kCases[GetParam()];
    LayOut(c);
    sim::ClearCalls();
    RemoveProduct();
    const int nth = OrdinalFor(c.op, c.entry);
    ASSERT_NE(0, nth) << "no " << c.op << " for " << c.entry << " in a clean run";

    LayOut(c);
    std::vector<std::vector<std::string>> trees;
    std::vector<std::string> contents;
    for (const std::string& path : c.intact) {
        trees.push_back(sim::Tree(path));
        contents.push_back(sim::IsFolder(path) ? "" : sim::FileContent(path));
    }
    sim::FailCall(c.op, nth, c.result, c.lastError);
    const RemovalOutcome outcome = RemoveProduct();

    EXPECT_EQ(c.errorBox, outcome != 0) << "outcome " << outcome;
    for (size_t i = 0; i < c.intact.size(); ++i) {
        const std::string& path = c.intact[i];
        ASSERT_TRUE(sim::Exists(path)) << path;
        EXPECT_EQ(trees[i], sim::Tree(path)) << path;
        if (!sim::IsFolder(path)) {
            EXPECT_EQ(contents[i], sim::FileContent(path)) << path;
        }
    }
    ExpectHandlesClosed();
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         RemovalLinkChecks,
                         ::testing::Range<size_t>(0, kCases.size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name;
                             for (const char* c = kCases[info.param].name; *c; ++c)
                                 name += std::isalnum((unsigned char)*c) ? *c : '_';
                             return name;
                         });

}  // namespace

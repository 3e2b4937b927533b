// Names with letters outside the Basic Multilingual Plane, which UTF-16 writes as surrogate pairs:
// the removal names them exactly, so the product's go and a neighbour's so named stays, with the
// maker folder that holds it.
#include <string>
#include <vector>

#include "tests/host/app_fixture.h"
#include "tests/host/flow_fixture.h"
#include "tests/host/installation.h"

namespace {

using installation::Folders;
const Folders kFolders;

// U+1F58C (a paintbrush) and U+1D4D0 (a script capital A), four bytes each in UTF-8.
const std::string kBrush = "\xF0\x9F\x96\x8C";
const std::string kScriptA = "\xF0\x9D\x93\x90";

TEST(RemovalNamesBeyondBmp, GoWithTheProductAndStayWithANeighbour) {
    installation::LayOutFree();
    const std::string brush = kFolders.ProgramFolder() + "\\" + kBrush + " round.brush";
    sim::AddFile(brush, "the product's");
    sim::AddFile(kFolders.ProgramFolder() + "\\" + kScriptA + kBrush + "\\" + kBrush + ".txt", "the product's");
    // Another product of the maker's, named alike: it and its folders stay.
    const std::string neighbour = kFolders.FilesMaker() + "\\" + kScriptA + " Sketch\\" + kBrush + ".exe";
    sim::AddFile(neighbour, "someone's");
    app_fixture::StartProgram(program::Phase::Removal);
    EXPECT_EQ(0, app_fixture::RunWinMain());
    EXPECT_EQ(std::vector<std::string>{product::kSuccessText}, flow_fixture::BoxTexts(sim::CurrentPid()));
    EXPECT_FALSE(sim::Exists(kFolders.ProgramFolder()));
    EXPECT_EQ("someone's", sim::FileContent(neighbour));
    EXPECT_TRUE(sim::Exists(kFolders.FilesMaker()));
    EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey));
    // The file went by its exact name, as the search gave it: by its own deletion or in the shell's
    // list.
    bool named = false;
    for (const sim::Call& call : sim::CallsOf("DeleteFileW")) named = named || call.args[0] == "\\\\?\\" + brush;
    for (const sim::ShellRequest& request : sim::ShellRequests())
        for (const std::string& entry : request.from) named = named || entry == brush;
    EXPECT_TRUE(named) << "no deletion named " << brush;
    // Every path the removal handed to the platform named the pairs whole.
    for (const sim::Call& call : sim::Calls())
        for (const std::string& arg : call.args) EXPECT_EQ(std::string::npos, arg.find("\xEF\xBF\xBD")) << call.op;
}

}  // namespace

// The shared tables against the simulation. Every removal row runs in both search orders the
// simulation offers; the Wine run has only the real one.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "platform/sim/sim.h"
#include "platform/sim/sim_user.h"
#include "tests/host/installation.h"
#include "tests/tables/machine.h"
#include "tests/tables/facts_table.h"
#include "tests/tables/removal_table.h"

namespace {

std::string TestName(const std::string& text) {
    std::string name;
    for (char c : text) {
        if (std::isalnum((unsigned char)c))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    if (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

class RemovalTable : public ::testing::TestWithParam<std::tuple<size_t, sim::SearchOrder>> {};

TEST_P(RemovalTable, LeavesWhatTheRowSaysAndTheBox) {
    const RemovalRow& row = RemovalRows()[std::get<0>(GetParam())];
    sim::SearchOrder order = std::get<1>(GetParam());
    for (const std::string& misfit : RunRemovalRow(
             row, [order] { sim::SetSearchOrder(order); }, false))
        ADD_FAILURE() << row.name << ": " << misfit;
    installation::ExpectHandlesClosed();
}

// A system without GetFinalPathNameByHandleW has no file links Wine's way: every row ends as on
// Windows, files counting as where they are.
class RemovalTableWithoutFinalPath : public ::testing::TestWithParam<size_t> {};

TEST_P(RemovalTableWithoutFinalPath, EndsAsOnWindows) {
    const RemovalRow& row = RemovalRows()[GetParam()];
    for (const std::string& misfit : RunRemovalRow(
             row, [] { sim::HideExport("GetFinalPathNameByHandleW"); }, false))
        ADD_FAILURE() << row.name << ": " << misfit;
}

INSTANTIATE_TEST_SUITE_P(Rows,
                         RemovalTableWithoutFinalPath,
                         ::testing::Range<size_t>(0, RemovalRows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return TestName(RemovalRows()[info.param].name);
                         });

// The rows where Wine departs, with the simulation's Wine link rules: the whole removal as the Wine
// run sees it.
class RemovalTableWineMode : public ::testing::TestWithParam<size_t> {};

TEST_P(RemovalTableWineMode, TheSimulationsWineModeDoesWhatWineDoes) {
    const RemovalRow& row = RemovalRows()[GetParam()];
    for (const std::string& misfit : RunRemovalRow(
             row, [] { sim::SetLinkRules(sim::LinkRules::Wine); }, true))
        ADD_FAILURE() << row.name << ": " << misfit;
}

std::vector<size_t> RemovalRowsWhereWineDeparts() {
    std::vector<size_t> rows;
    for (size_t i = 0; i < RemovalRows().size(); ++i)
        if (RemovalRows()[i].wineWhy) rows.push_back(i);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows,
                         RemovalTableWineMode,
                         ::testing::ValuesIn(RemovalRowsWhereWineDeparts()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return TestName(RemovalRows()[info.param].name);
                         });

INSTANTIATE_TEST_SUITE_P(Rows,
                         RemovalTable,
                         ::testing::Combine(::testing::Range<size_t>(0, RemovalRows().size()),
                                            ::testing::Values(sim::SearchOrder::DotsFirstSorted,
                                                              sim::SearchOrder::Reversed)),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, sim::SearchOrder>>& info) {
                             bool reversed = std::get<1>(info.param) == sim::SearchOrder::Reversed;
                             return TestName(RemovalRows()[std::get<0>(info.param)].name) +
                                    (reversed ? "_DotsLast" : "");
                         });

class FactsTable : public ::testing::TestWithParam<size_t> {};

TEST_P(FactsTable, TheSimulationDoesWhatWindowsDoes) {
    const FactRow& row = FactRows()[GetParam()];
    std::string why;
    ASSERT_TRUE(machine::Fresh(&why)) << why;
    EXPECT_EQ(Expected(row), row.observe()) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Rows,
                         FactsTable,
                         ::testing::Range<size_t>(0, FactRows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return TestName(FactRows()[info.param].name);
                         });

// The simulation's own Wine modes, held against what the Wine run expects of the same rows.
const std::map<std::string, void (*)()> kWineModes = {
    {"shell delete: an existing tree", [] { sim::SetShellDeleteLastError(0); }},
    {"shell delete: a missing folder", [] { sim::SetShellDeleteLastError(0); }},
    {"shell delete: a missing folder and parent", [] { sim::SetShellDeleteLastError(0); }},
    {"shell delete: a file held open", [] { sim::SetShellDeleteLastError(0); }},
    {"shell delete: a running program inside", [] { sim::SetShellDeleteLastError(0); }},
    {"shell delete: another process's current folder", [] { sim::SetShellDeleteLastError(0); }},
    {"RemoveDirectoryW on a folder link", [] { sim::SetLinkRules(sim::LinkRules::Wine); }},
    {"shell delete of a tree holding a folder link", [] { sim::SetLinkRules(sim::LinkRules::Wine); }},
    {"a file link's attributes", [] { sim::SetLinkRules(sim::LinkRules::Wine); }},
    {"DeleteFileW on a file link", [] { sim::SetLinkRules(sim::LinkRules::Wine); }},
    {"a delete-on-close hold on a file link opened as itself, its mark taken back",
     [] { sim::SetLinkRules(sim::LinkRules::Wine); }},
    {"final path of a file link opened as itself", [] { sim::SetLinkRules(sim::LinkRules::Wine); }},
    {"GetFinalPathNameByHandleW of a file opened as itself", [] { sim::SetLinkRules(sim::LinkRules::Wine); }},
    {"renaming the folder that holds a held file", [] { sim::SetRenameRules(sim::RenameRules::Wine); }},
    {"a held file's final path once its folder was to be renamed and a file put at its name",
     [] { sim::SetRenameRules(sim::RenameRules::Wine); }},
};

class FactsTableWineMode : public ::testing::TestWithParam<size_t> {};

TEST_P(FactsTableWineMode, TheSimulationsWineModeDoesWhatWineDoes) {
    const FactRow& row = FactRows()[GetParam()];
    auto mode = kWineModes.find(row.name);
    ASSERT_NE(nullptr, row.wine) << "a Wine mode for a row where Wine does what Windows does";
    std::string why;
    ASSERT_TRUE(machine::Fresh(&why)) << why;
    mode->second();
    EXPECT_EQ(row.wine, row.observe()) << row.name;
}

std::vector<size_t> RowsWithAWineMode() {
    std::vector<size_t> rows;
    for (size_t i = 0; i < FactRows().size(); ++i)
        if (kWineModes.count(FactRows()[i].name)) rows.push_back(i);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows,
                         FactsTableWineMode,
                         ::testing::ValuesIn(RowsWithAWineMode()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return TestName(FactRows()[info.param].name);
                         });

// A misspelt name in the list above would silently run nothing.
TEST(TablesHost, EveryListedRowExists) {
    std::set<std::string> names;
    for (const RemovalRow& row : RemovalRows()) names.insert(row.name);
    for (const FactRow& row : FactRows()) names.insert(row.name);
    for (const auto& entry : kWineModes) EXPECT_TRUE(names.count(entry.first)) << entry.first;
}

}  // namespace

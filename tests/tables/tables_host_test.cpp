// The shared tables against the simulation. Every removal row runs in both search orders the
// simulation offers; the Wine run has only the real one.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <tuple>

#include "platform/sim/sim.h"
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

// Rows where the simulation is known not to do yet what Windows (and Wine) do; skipped here with
// the reason, run under Wine.
const std::map<std::string, const char*> kAwaitingTheSimulation = {
    {"shell delete: a file held open with delete sharing",
     "the simulation's shell delete stops at a file it could only mark for deletion; Windows goes on"},
    {"a file in the program folder held open with delete sharing",
     "the simulation's shell delete stops at a file it could only mark for deletion; Windows goes on"},
};

const char* AwaitingTheSimulation(const char* name) {
    auto it = kAwaitingTheSimulation.find(name);
    return it == kAwaitingTheSimulation.end() ? nullptr : it->second;
}

class RemovalTable : public ::testing::TestWithParam<std::tuple<size_t, sim::SearchOrder>> {};

TEST_P(RemovalTable, LeavesWhatTheRowSaysAndTheBox) {
    const RemovalRow& row = RemovalRows()[std::get<0>(GetParam())];
    if (const char* why = AwaitingTheSimulation(row.name)) GTEST_SKIP() << why;
    sim::SearchOrder order = std::get<1>(GetParam());
    for (const std::string& misfit : RunRemovalRow(row, [order] { sim::SetSearchOrder(order); }))
        ADD_FAILURE() << row.name << ": " << misfit;
    installation::ExpectHandlesClosed();
}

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
    if (const char* why = AwaitingTheSimulation(row.name)) GTEST_SKIP() << why;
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

}  // namespace

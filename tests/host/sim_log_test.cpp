// The call log answers only about operations it has: a misspelt name must stop the test, never
// count as "called 0 times" or inject a fault that never fires.
#include <gtest/gtest.h>

#include "platform/sim/sim.h"

namespace {

TEST(SimulatedCallLog, AnOperationNameNoOperationHasStopsTheTest) {
    sim::Reset();
    EXPECT_EQ(0, sim::CallCount("DeleteFileA"));
    EXPECT_DEATH(sim::CallCount("DeleteFile"), "\"DeleteFile\" is no operation");
    EXPECT_DEATH(sim::CallsOf("SHFileOperation"), "\"SHFileOperation\" is no operation");
    EXPECT_DEATH(sim::FailCall("RemoveDirectory", 1, FALSE, ERROR_ACCESS_DENIED),
                 "\"RemoveDirectory\" is no operation");
}

}  // namespace

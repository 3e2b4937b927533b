// A hand-over whose first steps fail starts nothing and leaves nothing behind: an empty temporary
// path would otherwise put the copy into the launcher's current folder, the program folder.
#include "tests/host/flow_fixture.h"

namespace {

TEST(RelaunchEarlyFailure, StartsNothingAndLeavesNoFile) {
    struct Case {
        const char* op;
        long long result;
        DWORD lastError;
    } cases[] = {
        {"GetModuleFileNameA", 0, ERROR_INSUFFICIENT_BUFFER},
        {"GetTempPathA", 0, ERROR_PATH_NOT_FOUND},
        {"GetTempFileNameA", 0, ERROR_ACCESS_DENIED},
        {"CopyFileA", FALSE, 112},  // ERROR_DISK_FULL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        flow_fixture::LayOutLauncher();
        std::vector<std::string> before = sim::Tree();
        sim::FailCall(c.op, 1, c.result, c.lastError);
        RelaunchFromTempCopy();
        EXPECT_EQ(0, sim::CallCount("CreateProcessA"));
        EXPECT_EQ(0, sim::CallCount("CreateFileA"));
        EXPECT_EQ(before, sim::Tree());
    }
}

TEST(RelaunchEarlyFailure, TemporaryPathTooLongForTheBufferStartsNothing) {
    flow_fixture::LayOutLauncher();
    sim::SetTempFolder("C:\\" + std::string(2100, 't') + "\\");
    RelaunchFromTempCopy();
    EXPECT_EQ(0, sim::CallCount("GetTempFileNameA"));
    EXPECT_EQ(0, sim::CallCount("CreateProcessA"));
}

}  // namespace

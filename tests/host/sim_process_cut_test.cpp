// A process ended from outside after its nth call, as TerminateProcess ends it: the next call
// never happens, nothing of it runs after, its handles close (a delete-on-close file goes), and
// its starter goes on.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim.h"
#include "platform/sim/sim_process.h"

namespace {

int StartOther() {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string line = "\"C:\\users\\tester\\program.exe\"";
    EXPECT_TRUE(
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, "C:\\users\\tester", &si, &pi));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return (int)pi.dwProcessId;
}

TEST(SimulatedProcessCut, EndsAfterTheNthCallAndClosesItsHandles) {
    for (int cut = 0; cut <= 3; ++cut) {
        SCOPED_TRACE("after " + std::to_string(cut) + " calls");
        sim::Reset();
        sim::AddFile("C:\\users\\tester\\program.exe", "MZ");
        const int other = StartOther();
        sim::EndProcessAfterCalls(other, cut, 7);
        int reached = 0;
        const DWORD code = sim::RunAs(other, [&] {
            HANDLE held = CreateFileA("C:\\users\\tester\\held.tmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            reached = 1;
            GetTickCount();
            reached = 2;
            GetTickCount();
            reached = 3;
            CloseHandle(held);
            reached = 4;
        });
        EXPECT_EQ(cut, reached) << "nothing runs after the last call it was let make";
        EXPECT_EQ(7u, code);
        EXPECT_FALSE(sim::ProcessOf(other).running);
        EXPECT_FALSE(sim::Exists("C:\\users\\tester\\held.tmp")) << "its handles were closed at its end";
        int made = 0;
        for (const sim::Call& call : sim::Calls()) made += call.pid == other && call.op != "ProcessEnd";
        EXPECT_EQ(cut, made) << "the call it was about to make was never made";
        // The starter goes on as before.
        EXPECT_NE(0u, GetTickCount());
    }
}

}  // namespace

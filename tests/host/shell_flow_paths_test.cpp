// The whole program on each of the flow's roads: the exit code is 0 whatever the flow did, and
// every box is owned by the main window of its process.
#include "tests/host/installation.h"
#include "tests/host/shell_fixture.h"

#include "platform/sim/sim_process.h"

namespace {

const installation::Folders kFolders;

void ExpectBoxesOwnedByTheirMainWindow() {
    for (const sim::Box& box : sim::Boxes()) {
        const sim::Window* owner = sim::FindWindowRecord(box.owner);
        ASSERT_NE(nullptr, owner) << box.text;
        EXPECT_EQ(box.pid, owner->pid) << box.text;
        EXPECT_EQ(program::kClassName, owner->className) << box.text;
    }
}

TEST(ShellFlowPaths, LaunchCancelledEndsWithZeroAndStartsNothing) {
    installation::LayOutFree();
    shell::StartProgram(program::Phase::Launch);
    sim::AnswerBoxes({IDCANCEL});
    EXPECT_EQ(0, shell::RunWinMain());
    EXPECT_EQ(1u, sim::Boxes().size());
    EXPECT_TRUE(sim::Starts().empty());
    EXPECT_TRUE(sim::Exists(kFolders.ProgramFolder()));
    ExpectBoxesOwnedByTheirMainWindow();
}

TEST(ShellFlowPaths, ConfirmedHandOverThenRemovalEachEndWithZero) {
    installation::LayOutFree();
    shell::StartProgram(program::Phase::Launch);
    EXPECT_EQ(0, shell::RunWinMain());
    ASSERT_EQ(1u, sim::Starts().size());
    int child = sim::Starts()[0].child;
    ASSERT_NE(0, child);
    sim::EndProcess(1, 0);  // the launcher ends once its WinMain has returned

    int childResult = -1;
    DWORD childExit = sim::RunAs(child, [&] {
        shell::ResetAppState();
        childResult = shell::RunWinMain();
    });
    EXPECT_EQ(0, childResult);
    EXPECT_EQ(0u, childExit);
    ASSERT_EQ(2u, sim::Boxes().size());
    EXPECT_EQ(1, sim::Boxes()[0].pid);
    EXPECT_EQ(child, sim::Boxes()[1].pid);
    EXPECT_FALSE(sim::Exists(kFolders.ProgramFolder()));
    ExpectBoxesOwnedByTheirMainWindow();
}

TEST(ShellFlowPaths, RemovalEndsWithZeroWithOrWithoutFailures) {
    struct Case {
        const char* name;
        bool blocked;  // another program holds a file of the program folder open
    } cases[] = {{"everything goes", false}, {"the program folder cannot go", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installation::LayOutFree();
        shell::StartProgram(program::Phase::Removal);
        if (c.blocked) sim::HoldOpen(kFolders.FreeExe(), false);
        EXPECT_EQ(0, shell::RunWinMain());
        ASSERT_EQ(1u, sim::Boxes().size());
        EXPECT_EQ(c.blocked, sim::Exists(kFolders.ProgramFolder()));
        EXPECT_EQ(c.blocked ? (UINT)MB_ICONWARNING : (UINT)MB_ICONINFORMATION, sim::Boxes()[0].style & 0xF0);
        ExpectBoxesOwnedByTheirMainWindow();
    }
}

}  // namespace

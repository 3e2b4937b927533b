// The hand-over where the machine is unusual: a temporary folder on the last drive letter, and a
// started process that is not known to be ours, ended unrun and slow to end. The copy starts and
// removes, or nothing is started; either way no copy of ours is left once every process has ended.
#include <string>
#include <vector>

#include "tests/host/app_fixture.h"
#include "tests/host/flow_fixture.h"

namespace {

using namespace flow_fixture;
const installation::Folders kFolders;

// A RAM disk is often given the last letter.
TEST(HandoverPlaces, ATemporaryFolderOnDriveZ) {
    for (const char* temp : {"Z:\\Temp\\", "z:\\Temp\\", "Z:\\"}) {
        SCOPED_TRACE(temp);
        installation::LayOutFree();
        StartLauncher();
        sim::SetTempFolder(temp);
        ASSERT_TRUE(HandOverFromProgramFolder());
        ASSERT_TRUE(ChildRuns());
        const sim::ProcessRecord child = sim::ProcessOf(ChildPid());
        EXPECT_EQ('Z', child.modulePath[0] & ~0x20) << child.modulePath;
        EXPECT_EQ(kFolders.Uninstaller(), sim::FileContent(child.modulePath));
        sim::EndProcess(1);
        sim::RunAs(ChildPid(), [] {
            MakeMainWindow();
            RunUninstall();
        });
        EXPECT_EQ(std::vector<std::string>{kSuccessText}, BoxTexts(child.pid));
        EXPECT_FALSE(sim::Exists(kFolders.ProgramFolder()));
        EXPECT_TRUE(TempCopies(temp).empty());
    }
}

// The started image is not known to be the copy (its name cannot be learnt, or comes back empty):
// it is ended before it runs, and may take its time to end, past the launcher's wait for it.
TEST(HandoverPlaces, AStartedProcessNotOursSlowToEnd) {
    struct Case {
        const char* name;
        long long result;  // of QueryFullProcessImageNameW
        DWORD lastError;
    };
    const Case cases[] = {
        {"its image's name refused", FALSE, ERROR_ACCESS_DENIED},
        {"its image's name said and not given", TRUE, 0},
    };
    for (const Case& c : cases) {
        for (DWORD delay : {0u, 300u, 5000u}) {
            SCOPED_TRACE(std::string(c.name) + ", ending " + std::to_string(delay) + " ms after it was ended");
            LayOutLauncher();
            sim::SetTerminateDelay(delay);
            sim::FailCall("QueryFullProcessImageNameW", 1, c.result, c.lastError);
            const std::vector<std::string> installed = sim::Tree(kFolders.ProgramFolder());
            sim::AnswerBoxes({IDOK});
            RunUninstall();
            const int child = ChildPid();
            ASSERT_NE(0, child);
            EXPECT_EQ(0, sim::CallCount("ResumeThread")) << "nothing of it may run";
            EXPECT_EQ((std::vector<std::string>{kConfirmText, kErrorText}), BoxTexts(1));
            // Every process ends in its time; then nothing of ours is left.
            sim::EndProcess(1);
            sim::AdvanceClock(delay + 1);
            EXPECT_FALSE(sim::ProcessOf(child).running);
            EXPECT_TRUE(TempCopies().empty());
            EXPECT_EQ(installed, sim::Tree(kFolders.ProgramFolder()));
        }
    }
}

}  // namespace

// After OK, a hand-over that starts no child is told with the error box, and leaves nothing behind:
// no copy in the temporary folder, nothing of the product removed. An empty temporary path must
// never put the copy into the launcher's current folder, the program folder.
#include <functional>
#include <string>
#include <vector>

#include "tests/host/flow_fixture.h"

namespace {

using namespace flow_fixture;

struct FailureCase {
    const char* name;
    std::function<void()> arrange;
    // A process was made from the copy and ended, still suspended, before anything of it ran.
    bool endedUnrun = false;
};

const FailureCase kCases[] = {
    // The hand-over learns its own path and the temporary folder in their wide forms.
    {"own path not to be had", [] { sim::FailCall("GetModuleFileNameW", 1, 0, ERROR_INSUFFICIENT_BUFFER); }},
    {"no temporary folder", [] { sim::FailCall("GetTempPathW", 1, 0, ERROR_PATH_NOT_FOUND); }},
    {"TEMP names a missing folder", [] { sim::SetTempFolder("C:\\users\\tester\\NoTemp\\", false); }},
    {"TEMP too long for a temporary name", [] { sim::SetTempFolder("C:\\" + std::string(250, 't') + "\\"); }},
    // MAX_PATH - 14 characters and one more: no room for "Del<4 hex digits>.tmp" and the terminator.
    {"TEMP one character too long for a temporary name",
     [] { sim::SetTempFolder("C:\\" + std::string(MAX_PATH - 14 - 3, 't') + "\\"); }},
    {"TEMP too long for the buffer", [] { sim::SetTempFolder("C:\\" + std::string(2100, 't') + "\\"); }},
    // The cut path names another program: it must not be copied and started in our place.
    {"own path cut by the buffer",
     [] {
         const std::string longPath = "C:\\" + std::string(2100, 'p') + "\\UninstallFree.exe";
         sim::AddFile(longPath, "MZ uninstall");
         sim::AddFile(longPath.substr(0, kPathBufferSize - 2), "MZ another program");
         sim::SetProcess(Quoted(longPath), longPath, "C:\\users\\tester");
     }},
    // The launcher's opens: its program file, the fresh copy, the check of the entry at its name,
    // then the hold on it.
    {"own program file not to be opened", [] { sim::FailCall("CreateFileW", 1, -1, ERROR_SHARING_VIOLATION); }},
    {"own program file not to be read", [] { sim::FailCall("ReadFile", 1, FALSE, ERROR_LOCK_VIOLATION); }},
    {"no copy can be created", [] { sim::FailCall("CreateFileW", 2, -1, ERROR_ACCESS_DENIED); }},
    {"disk full while copying", [] { sim::FailCall("WriteFile", 1, FALSE, ERROR_DISK_FULL); }},
    {"the copy's identity not to be had",
     [] { sim::FailCall("GetFileInformationByHandle", 2, FALSE, ERROR_ACCESS_DENIED); }},
    {"the copy not to be read back", [] { sim::FailCall("ReadFile", 2, FALSE, ERROR_LOCK_VIOLATION); }},
    {"the start fails", [] { sim::FailCall("CreateProcessW", 1, FALSE, ERROR_NOT_ENOUGH_MEMORY); }},
    // The start goes by the held file's final path, checked by opening it again; the image that
    // started is checked the same way before it is resumed.
    {"the held file's final path not to be learnt",
     [] { sim::FailCall("GetFinalPathNameByHandleW", 1, 0, ERROR_NOT_ENOUGH_MEMORY); }},
    // TEMP a link to a folder so long that the copy's own place is past MAX_PATH.
    {"a final path too long to start by",
     [] {
         const std::string longFolder = "C:\\" + std::string(250, 'l');
         sim::AddFolder(longFolder);
         sim::AddFolderLink("C:\\users\\tester\\Temp Link", longFolder);
         sim::SetTempFolder("C:\\users\\tester\\Temp Link\\", false);
     }},
    {"the entry at the copy's name not to be opened", [] { sim::FailCall("CreateFileW", 3, -1, ERROR_ACCESS_DENIED); }},
    {"the final path not to be opened", [] { sim::FailCall("CreateFileW", 5, -1, ERROR_ACCESS_DENIED); }},
    {"the started image not to be learnt",
     [] { sim::FailCall("QueryFullProcessImageNameW", 1, FALSE, ERROR_ACCESS_DENIED); }, true},
    {"the started image's path not to be opened", [] { sim::FailCall("CreateFileW", 6, -1, ERROR_SHARING_VIOLATION); },
     true},
    {"the child not to be resumed", [] { sim::FailCall("ResumeThread", 1, (DWORD)-1, ERROR_ACCESS_DENIED); }, true},
    // Every try of the hold meets a sharing violation, which then goes away: the copy is deleted.
    {"no hold on the copy within 2 s",
     [] {
         // each try: the check of the entry, then the hold
         for (int nth = 4; nth < 4 + 2 * 40; nth += 2) sim::FailCall("CreateFileW", nth, -1, ERROR_SHARING_VIOLATION);
     }},
};

TEST(HandoverFailure, IsToldAndLeavesNothing) {
    for (const FailureCase& c : kCases) {
        SCOPED_TRACE(c.name);
        LayOutLauncher();
        c.arrange();
        const std::vector<std::string> before = sim::Tree();
        sim::AnswerBoxes({IDOK, IDOK});

        RunUninstall();

        EXPECT_EQ((std::vector<std::string>{kConfirmText, kErrorText}), BoxTexts(1));
        ASSERT_EQ(2u, sim::Boxes().size());
        EXPECT_EQ(g_mainWindow, sim::Boxes()[1].owner);
        EXPECT_EQ((UINT)(MB_OK | MB_ICONWARNING), sim::Boxes()[1].style);
        EXPECT_EQ(before, sim::Tree()) << "a copy or a removal was left";
        if (c.endedUnrun) {
            const sim::ProcessRecord child = sim::ProcessOf(ChildPid());
            EXPECT_TRUE(child.suspended && !child.running) << "the child was resumed or not ended";
            EXPECT_EQ(1u, child.exitCode);
            // The child's process and thread handles, which go with the launcher.
            EXPECT_EQ(2, sim::OpenHandleCount());
        } else {
            EXPECT_TRUE(sim::Starts().empty() || sim::Starts().back().child == 0);
            EXPECT_EQ(0, sim::OpenHandleCount());
        }
    }
}

// A child that started is the child's to report: the launcher shows nothing more.
TEST(HandoverFailure, AStartedChildIsNotReportedByTheLauncher) {
    LayOutLauncher();
    sim::AnswerBoxes({IDOK});
    RunUninstall();
    EXPECT_NE(0, ChildPid());
    EXPECT_EQ(std::vector<std::string>{kConfirmText}, BoxTexts(1));
}

// Given the launcher's handle, the child waits for the launcher before anything else: one that has
// ended by the launcher's idle wait died before its first box (its image would not load) and is
// told by the launcher. Without the handle the child need not wait, and may have ended its own way.
TEST(HandoverFailure, AChildThatDiedBeforeItsFirstBoxIsTold) {
    struct Case {
        const char* name;
        bool handleGiven;
        DWORD exitCode;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"died in its loader", true, 0xC0000135, {kConfirmText, kErrorText}},
        {"ended without the launcher's handle", false, 0, {kConfirmText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutLauncher();
        const std::vector<std::string> before = sim::Tree();
        if (!c.handleGiven) sim::FailCall("DuplicateHandle", 1, FALSE, ERROR_ACCESS_DENIED);
        const DWORD exitCode = c.exitCode;
        sim::BeforeCall("WaitForInputIdle", 1, [exitCode] { sim::EndProcess(ChildPid(), exitCode); });
        sim::AnswerBoxes({IDOK, IDOK});

        RunUninstall();

        EXPECT_EQ(c.boxes, BoxTexts(1));
        EXPECT_EQ(before, sim::Tree()) << "a copy or a removal was left";
    }
}

}  // namespace

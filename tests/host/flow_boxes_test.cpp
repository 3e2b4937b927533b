// What the user sees: the confirmation before anything else in the launch phase, and in the
// removal phase exactly one outcome box, success for outcome 0 and the error box for any other.
// Every box is owned by the main window.
#include <string>
#include <vector>

#include "tests/host/flow_fixture.h"

namespace {

using namespace flow_fixture;
using installation::Folders;

struct ExpectedBox {
    const char* text;
    UINT style;
};
const ExpectedBox kConfirmation = {kConfirmText, 0x31};
const ExpectedBox kSuccess = {kSuccessText, 0x40};
const ExpectedBox kError = {kErrorText, 0x30};

void ExpectOnlyBox(const ExpectedBox& expected, HWND owner) {
    ASSERT_EQ(1u, sim::Boxes().size());
    const sim::Box box = sim::Boxes()[0];
    EXPECT_EQ(expected.text, box.text);
    EXPECT_EQ(kCaption, box.caption);
    EXPECT_EQ(expected.style, box.style);
    EXPECT_EQ(owner, box.owner);
}

TEST(Boxes, ConfirmationComesFirstAndAlone) {
    LayOutLauncher();
    sim::AnswerBoxes({IDCANCEL});
    RunUninstall();
    ExpectOnlyBox(kConfirmation, g_mainWindow);
    // Nothing but reading the own path and the command line it tells the arguments of, before it.
    std::vector<std::string> before;
    for (const sim::Call& call : sim::Calls()) {
        if (call.op == "MessageBoxA") break;
        before.push_back(call.op);
    }
    EXPECT_EQ((std::vector<std::string>{"GetModuleFileNameW", "GetCommandLineW"}), before);
}

// The removal phase, with the machine arranged so that RemoveProduct's outcome is what the case
// names. The arrangement returns the process to run it in: 0 for the test's process started as
// the removal phase, the child running from a copy in the temporary folder.
struct OutcomeCase {
    const char* name;
    int (*arrange)();
    bool success;
};
const Folders kFolders;

// The launcher still runs from the program folder (with it as current folder) while its child,
// started from a copy, removes.
int ChildOfRunningLauncher() {
    program::StartAs(program::Phase::Launch);
    const std::string copy = program::CopyPath();
    sim::AddFile(copy, "MZ uninstall");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string line = Quoted(copy) + " Test";
    EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, sim::kTempFolder, &si, &pi));
    return (int)pi.dwProcessId;
}

const OutcomeCase kOutcomes[] = {
    {"everything goes: 0", [] { return 0; }, true},
    {"nothing of the product installed: 0",
     [] {
         installation::LayOutFree(kFolders, installation::NothingInstalled());
         return 0;
     },
     true},
    {"a program file held open elsewhere: sharing violation",
     [] {
         sim::HoldOpen(kFolders.FreeExe(), false);
         return 0;
     },
     false},
    {"the launcher still running in the program folder", ChildOfRunningLauncher, false},
    {"the shell delete reports -1",
     [] {
         sim::FailCall("SHFileOperationW", 1, -1, 0);
         return 0;
     },
     false},
    {"the shell deletes report the sign bit alone",
     [] {
         sim::FailCall("SHFileOperationW", 0, (long long)(int)0x80000000u, 0);
         return 0;
     },
     false},
};

TEST(Boxes, OutcomePicksTheOneBox) {
    for (const OutcomeCase& c : kOutcomes) {
        SCOPED_TRACE(c.name);
        installation::LayOutFree();
        int pid = c.arrange();
        if (!pid) program::StartAs(program::Phase::Removal);
        auto body = [&] {
            MakeMainWindow();
            RunUninstall();
            EXPECT_GT(sim::CallCount("SHGetSpecialFolderPathW"), 0);
            // The box comes after the removal, which asks nothing.
            EXPECT_LT(RemovalStart(sim::CurrentPid()), FirstCall("MessageBoxA", sim::CurrentPid()));
            ExpectOnlyBox(c.success ? kSuccess : kError, g_mainWindow);
        };
        if (pid)
            sim::RunAs(pid, body);
        else
            body();
    }
}

// Cancel (also the Esc key) and a box that fails both decline: nothing is copied, started or
// removed, and nothing more is shown.
TEST(Boxes, DeclinedConfirmationDoesNothingElse) {
    struct Declined {
        const char* name;
        bool boxFails;
        int answer;
    };
    const Declined cases[] = {
        {"Cancel", false, IDCANCEL},
        {"answer 0", false, 0},
        {"the box fails", true, 0},
        {"the box fails as Wine fails it", true, -1},
    };
    for (const Declined& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutLauncher();
        const std::vector<std::string> before = sim::Tree();
        if (c.boxFails) sim::FailCall("MessageBoxA", 1, c.answer, ERROR_INVALID_WINDOW_HANDLE);
        sim::AnswerBoxes({c.answer});
        RunUninstall();
        EXPECT_EQ(before, sim::Tree());
        EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey));
        EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, installation::kUserKey));
        EXPECT_EQ(1, sim::CallCount("MessageBoxA"));
        EXPECT_EQ(1u, sim::ProcessList().size());
        for (const char* op :
             {"GetTempPathW", "CreateFileW", "WriteFile", "CreateProcessW", "SHGetSpecialFolderPathW",
              "FindFirstFileExW", "SHFileOperationW", "DeleteFileW", "RemoveDirectoryW", "SHDeleteKeyW"})
            EXPECT_EQ(0, sim::CallCount(op)) << op;
    }
}

}  // namespace

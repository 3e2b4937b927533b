// The child's side of the hand-over: it waits for the launcher's process, whose program file and
// current folder hold the program folder, before it removes, but never longer than the bound; a
// start by hand does not wait. And the whole uninstall, from the program folder, end to end.
#include <set>
#include <string>
#include <vector>

#include "tests/host/flow_fixture.h"
#include "tests/host/test_window.h"
#include "tests/host/app_fixture.h"

namespace {

using namespace flow_fixture;
using installation::Folders;

const Folders kFolders;
const DWORD kNever = 0xFFFFFFFFu;

// The launcher from the program folder has handed over; it goes on to end at launcherEnd (ms
// after the hand-over; kNever: not within the test). Then the child runs as its own process.
void HandOverAndRunChild(
    DWORD launcherEnd,
    const std::function<void()>& beforeFlow = [] {},
    const std::function<void()>& afterFlow = [] {}) {
    LayOutLauncher();
    HandOverFromProgramFolder();
    ASSERT_NE(0, ChildPid());
    if (launcherEnd != kNever) sim::EndProcessAt(1, sim::Now() + launcherEnd);
    sim::RunAs(ChildPid(), [&] {
        MakeMainWindow();
        beforeFlow();
        RunUninstall();
        afterFlow();
    });
}

// Milliseconds from the child's first wait to its removal's start.
DWORD Waited(int child) {
    int wait = FirstCall("MsgWaitForMultipleObjects", child);
    int removal = RemovalStart(child);
    if (wait < 0 || removal < 0) return kNever;
    return sim::Calls()[removal].tick - sim::Calls()[wait].tick;
}

TEST(HandoverChild, ChildRemovesOnlyOnceTheLauncherHasEnded) {
    struct EndCase {
        const char* name;
        DWORD launcherEnd;
        DWORD waited;
        bool launcherEndedFirst;
        bool waitFails = false;  // the first wait returns WAIT_FAILED
    };
    const EndCase cases[] = {
        {"launcher ends at once", 0, 0, true},
        {"launcher ends after 80 ms", 80, 80, true},
        {"launcher ends just inside the bound", 4999, 4999, true},
        {"launcher ends just past the bound", 5001, 5000, false},
        {"launcher never ends", kNever, 5000, false},
        // A wait that failed will fail again: it ends the waiting, it is not retried.
        {"the wait fails", kNever, 0, false, true},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        HandOverAndRunChild(c.launcherEnd, [&] {
            if (c.waitFails)
                sim::FailCall("MsgWaitForMultipleObjects", sim::CallCount("MsgWaitForMultipleObjects") + 1,
                              (long long)WAIT_FAILED, ERROR_INVALID_HANDLE);
        });
        const int child = ChildPid();
        HANDLE onLine = nullptr;
        ASSERT_TRUE(FindRemovalMarker(sim::ProcessOf(child).commandLine, sim::ProcessOf(child).modulePath, &onLine));

        // One wait on the launcher's handle, all input waking it, for the whole bound.
        const std::vector<std::string> waits = Trace({"MsgWaitForMultipleObjects"}, child);
        ASSERT_FALSE(waits.empty());
        EXPECT_EQ("MsgWaitForMultipleObjects(1, &handles, " + Value(onLine) + ", 0, 5000, QS_ALLINPUT)", waits[0]);
        EXPECT_EQ(c.waited, Waited(child));
        if (c.waitFails) {
            EXPECT_EQ(1u, waits.size());
        }

        const int launcherEnd = FirstCall("ProcessEnd", 1);
        if (c.launcherEndedFirst) {
            ASSERT_GE(launcherEnd, 0);
            EXPECT_LT(launcherEnd, RemovalStart(child));
        } else {
            EXPECT_TRUE(launcherEnd < 0 || launcherEnd > RemovalStart(child));
        }
        // The handle is closed after the wait, before the removal.
        const int close = FirstCall("CloseHandle", child);
        ASSERT_GE(close, 0);
        EXPECT_EQ(Value(onLine), sim::Calls()[close].args[0]);
        EXPECT_EQ(TRUE, sim::Calls()[close].result);
        EXPECT_LT(close, RemovalStart(child));

        // A launcher still running holds the program folder: the removal then reports errors.
        EXPECT_EQ(c.launcherEndedFirst ? kSuccessText : kErrorText, BoxTexts(child).at(0));
        EXPECT_EQ(!c.launcherEndedFirst, sim::Exists(kFolders.ProgramFolder()));
    }
}

// While it waits the child dispatches what comes in, so that the launcher's idle wait ends; the
// bound counts from the first wait. A quit message ends the wait and stays for the loop.
TEST(HandoverChild, ChildDispatchesMessagesWhileWaiting) {
    struct MessageCase {
        const char* name;
        bool quit;
        DWORD waited;
    };
    for (const MessageCase& c :
         {MessageCase{"a posted message", false, 300}, MessageCase{"the quit message", true, 0}}) {
        SCOPED_TRACE(c.name);
        bool quitStays = false;
        HandOverAndRunChild(
            300,
            [&] {
                if (c.quit)
                    PostQuitMessage(7);
                else
                    PostMessageA(g_mainWindow, WM_USER + 5, 1, 2);
            },
            [&] { quitStays = sim::QuitPosted() && sim::QuitCode() == 7; });
        const int child = ChildPid();
        EXPECT_EQ(c.waited, Waited(child));
        const int dispatch = FirstCall("DispatchMessageA", child);
        if (c.quit) {
            EXPECT_LT(dispatch, 0);
            EXPECT_TRUE(quitStays);
        } else {
            ASSERT_GE(dispatch, 0);
            EXPECT_LT(dispatch, FirstCall("ProcessEnd", 1));
            EXPECT_EQ(1u, sim::DeliveriesOf(WM_USER + 5).size());
            // Woken by the message, it waits again for the rest of the bound.
            EXPECT_EQ(2u, Trace({"MsgWaitForMultipleObjects"}, child).size());
        }
    }
}

// The bound holds however long the messages take: a message that takes a second to handle does
// not restart the wait, which ends 5000 ms after it began.
TEST(HandoverChild, SlowMessagesDoNotStretchTheBound) {
    static const UINT kSlow = WM_USER + 9;
    static const WNDPROC slowProc = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == kSlow) {
            sim::AdvanceClock(1000);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, w, l);
    };
    HandOverAndRunChild(kNever, [] { PostMessageA(MakeTestWindow("SlowToHandle", slowProc), kSlow, 0, 0); });
    const int child = ChildPid();
    EXPECT_EQ(1u, sim::DeliveriesOf(kSlow).size());
    EXPECT_EQ(5000u, Waited(child));
}

// Started by hand with the marker there is no launcher to wait for: the removal begins at once.
// A value after the marker is believed only when it is a handle on another process: anything else
// is neither waited on nor closed.
TEST(HandoverChild, StartByHandDoesNotWait) {
    struct HandCase {
        const char* name;
        std::function<std::string()> arguments;  // made in the process that then runs the flow
        bool hideGetProcessId;
    };
    const HandCase cases[] = {
        {"marker alone", [] { return std::string(" Test"); }, false},
        {"marker and something else", [] { return std::string(" Test /S"); }, false},
        {"marker and a value that is not a plain number", [] { return std::string(" Test 0x104"); }, false},
        {"marker and zero", [] { return std::string(" Test 0"); }, false},
        {"marker and a number that is no handle", [] { return std::string(" Test 999"); }, false},
        {"marker and the value of the own process's pseudo-handle", [] { return std::string(" Test 4294967295"); },
         false},
        {"marker and an event handle of this process",
         [] { return " Test " + Value(CreateEventA(nullptr, TRUE, FALSE, nullptr)); }, false},
        {"marker and a file handle of this process",
         [] {
             HANDLE file = CreateFileA(kFolders.FreeExe().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
             return " Test " + Value(file);
         },
         false},
        {"marker and a real handle on this process",
         [] {
             HANDLE self = nullptr;
             DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                             SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0);
             return " Test " + Value(self);
         },
         false},
        {"GetProcessId missing", [] { return std::string(" Test 260"); }, true},
    };
    for (const HandCase& c : cases) {
        SCOPED_TRACE(c.name);
        installation::LayOutFree();
        if (c.hideGetProcessId) sim::HideExport("GetProcessId");
        const std::string arguments = c.arguments();
        const std::vector<sim::HandleRecord> held = sim::HandlesOf(sim::CurrentPid());
        sim::SetProcess(Quoted(kFolders.Uninstaller()) + arguments, kFolders.Uninstaller(), "C:\\users\\tester");
        MakeMainWindow();
        sim::ClearCalls();
        const DWORD start = sim::Now();
        RunUninstall();
        EXPECT_EQ(0, sim::CallCount("MsgWaitForMultipleObjects"));
        EXPECT_EQ(start, sim::Calls()[RemovalStart(1)].tick);
        EXPECT_EQ(1u, sim::Boxes().size());
        // Whatever the value named, every handle this process held is still open.
        std::set<HANDLE> after;
        for (const sim::HandleRecord& h : sim::HandlesOf(sim::CurrentPid())) after.insert(h.value);
        for (const sim::HandleRecord& h : held) EXPECT_EQ(1u, after.count(h.value)) << h.kind << " handle closed";
    }
}

// The user starts the installed uninstaller from its program folder and confirms; the launcher
// hands over and ends; the child, run from the copy, removes the whole installation, program
// folder included, and reports success; the copy is gone once the child has ended.
TEST(EndToEnd, FromTheProgramFolderEverythingGoes) {
    const std::vector<std::string> clean = installation::TreeWithoutProduct();
    installation::LayOutFree();
    app_fixture::StartProgram(program::Phase::Launch);
    sim::AnswerBoxes({IDOK, IDOK});

    EXPECT_EQ(0, app_fixture::RunWinMain());
    ASSERT_EQ(1u, sim::Starts().size());
    const int child = ChildPid();
    ASSERT_NE(0, child);
    sim::EndProcessAt(1, sim::Now() + 80);  // the launcher's process ends shortly after WinMain returns

    std::string copy;
    int childResult = -1;
    DWORD childExit = sim::RunAs(child, [&] {
        app_fixture::ResetAppState();
        copy = sim::ProcessOf(child).modulePath;
        childResult = app_fixture::RunStartedWinMain();
        EXPECT_TRUE(sim::Exists(copy));  // still there while the child runs from it
    });
    EXPECT_EQ(0, childResult);
    EXPECT_EQ(0u, childExit);

    ASSERT_EQ(2u, sim::Boxes().size());
    EXPECT_EQ(1, sim::Boxes()[0].pid);
    EXPECT_EQ(kConfirmText, sim::Boxes()[0].text);
    EXPECT_EQ(child, sim::Boxes()[1].pid);
    EXPECT_EQ(kSuccessText, sim::Boxes()[1].text);
    for (const sim::Box& box : sim::Boxes()) {
        const sim::Window* owner = sim::FindWindowRecord(box.owner);
        ASSERT_NE(nullptr, owner);
        EXPECT_EQ(box.pid, owner->pid);
    }
    EXPECT_LT(FirstCall("ProcessEnd", 1), RemovalStart(child));

    EXPECT_FALSE(sim::Exists(copy));
    EXPECT_FALSE(sim::Exists(kFolders.FilesMaker()));
    EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey));
    EXPECT_FALSE(sim::KeyExists(HKEY_CURRENT_USER, installation::kUserKey));
    EXPECT_EQ(clean, sim::Tree());
    EXPECT_FALSE(sim::Deadlocked());
}

}  // namespace

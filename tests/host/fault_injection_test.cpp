// Every platform call of a run of the program, made to fail in turn. Whatever fails, nothing but
// the product's own files and keys may go, no path on the drive root is touched, the removal
// phase shows exactly one outcome box and never calls a left-behind product folder a success,
// the launch phase removes nothing and shows nothing after the confirmation, and the exit code is 0.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "flow/flow.h"
#include "platform/sim/sim_process.h"
#include "tests/host/flow_fixture.h"
#include "tests/host/installation.h"
#include "tests/host/app_fixture.h"

namespace {

using installation::Folders;
const Folders kFolders;

enum class Layout { FreeAlone, FreeWithNeighbour, PlusPresent };

void LayOut(Layout layout, program::Phase phase = program::Phase::Removal) {
    installation::LayOutFree();
    app_fixture::StartProgram(phase);
    if (layout == Layout::FreeWithNeighbour) {
        sim::AddFile(kFolders.MenuMaker() + "\\Brushwick\\Brushwick.lnk");
        sim::AddFile(kFolders.FilesMaker() + "\\Brushwick\\Brushwick.exe");
        sim::AddFile(kFolders.MenuMaker() + "\\Kestrune on the web.url");
    }
    if (layout == Layout::PlusPresent) sim::AddFile(kFolders.PlusExe());
}

bool Below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '\\';
}

// May this path be gone after a removal of this layout?
bool MayGo(Layout layout, const std::string& path) {
    const std::vector<std::string> freeFiles = {kFolders.DesktopShortcut(), kFolders.ProgramsShortcut(),
                                                kFolders.MenuShortcut(), kFolders.FreeExe(), kFolders.Uninstaller()};
    if (std::find(freeFiles.begin(), freeFiles.end(), path) != freeFiles.end()) return true;
    if (layout == Layout::PlusPresent) return false;
    for (const std::string& folder : {kFolders.MenuProduct(), kFolders.ProgramFolder()})
        if (path == folder || Below(path, folder)) return true;
    // The maker folders may go only when they held nothing but this product.
    return layout == Layout::FreeAlone && (path == kFolders.MenuMaker() || path == kFolders.FilesMaker());
}

// A failure each operation can really give, with its last-error value. Operations that cannot
// fail (or return nothing) are left alone.
struct Failure {
    long long result;
    DWORD lastError;
};
const std::map<std::string, Failure> kFailures = {
    // removal
    {"SHGetSpecialFolderPathW", {FALSE, ERROR_FILE_NOT_FOUND}},
    {"FindFirstFileExW", {-1, ERROR_ACCESS_DENIED}},
    {"FindNextFileW", {FALSE, ERROR_NOT_ENOUGH_MEMORY}},
    {"FindClose", {FALSE, ERROR_INVALID_HANDLE}},
    {"DeleteFileW", {FALSE, ERROR_ACCESS_DENIED}},
    {"SHFileOperationW", {ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED}},
    {"GetFileAttributesW", {(long long)INVALID_FILE_ATTRIBUTES, ERROR_ACCESS_DENIED}},
    {"GetFinalPathNameByHandleW", {0, ERROR_NOT_ENOUGH_MEMORY}},
    {"RemoveDirectoryW", {FALSE, ERROR_ACCESS_DENIED}},
    {"SetFileAttributesW", {FALSE, ERROR_ACCESS_DENIED}},
    {"SetFileInformationByHandle", {FALSE, ERROR_ACCESS_DENIED}},
    {"CreateFileW", {-1, ERROR_SHARING_VIOLATION}},
    {"GetProcessId", {0, ERROR_INVALID_HANDLE}},
    {"RegOpenKeyExW", {ERROR_ACCESS_DENIED, 0}},
    {"RegEnumKeyExW", {ERROR_ACCESS_DENIED, 0}},
    {"RegQueryValueExW", {ERROR_ACCESS_DENIED, 0}},
    {"NtDeleteKey", {(LONG)0xC0000022, 0}},  // STATUS_ACCESS_DENIED
    {"SHDeleteKeyW", {ERROR_ACCESS_DENIED, 0}},
    {"RegCloseKey", {ERROR_INVALID_HANDLE, 0}},
    // hand-over
    {"GetModuleFileNameW", {0, ERROR_INSUFFICIENT_BUFFER}},
    {"GetTempPathW", {0, ERROR_PATH_NOT_FOUND}},
    {"CreateFileW", {-1, ERROR_SHARING_VIOLATION}},
    {"ReadFile", {FALSE, ERROR_LOCK_VIOLATION}},
    {"WriteFile", {FALSE, ERROR_DISK_FULL}},
    {"GetFileInformationByHandle", {FALSE, ERROR_ACCESS_DENIED}},
    {"GetFileInformationByHandleEx", {FALSE, ERROR_ACCESS_DENIED}},
    {"DuplicateHandle", {FALSE, ERROR_ACCESS_DENIED}},
    {"CreateProcessW", {FALSE, ERROR_FILE_NOT_FOUND}},
    {"QueryFullProcessImageNameW", {FALSE, ERROR_ACCESS_DENIED}},
    {"ResumeThread", {(long long)(DWORD)-1, ERROR_ACCESS_DENIED}},
    {"TerminateProcess", {FALSE, ERROR_ACCESS_DENIED}},
    {"WaitForSingleObject", {(long long)WAIT_FAILED, ERROR_INVALID_HANDLE}},
    {"WaitForInputIdle", {(long long)WAIT_FAILED, ERROR_INVALID_HANDLE}},
    {"MsgWaitForMultipleObjects", {(long long)WAIT_FAILED, ERROR_INVALID_HANDLE}},
    {"CloseHandle", {FALSE, ERROR_INVALID_HANDLE}},
    // shell
    {"GetModuleHandleA", {0, ERROR_MOD_NOT_FOUND}},
    {"GetProcAddress", {0, ERROR_PROC_NOT_FOUND}},
    {"SetDefaultDllDirectories", {FALSE, ERROR_INVALID_PARAMETER}},
    {"LoadLibraryExW", {0, ERROR_MOD_NOT_FOUND}},
    {"LoadStringA", {0, ERROR_RESOURCE_NAME_NOT_FOUND}},
    {"LoadIconA", {0, ERROR_RESOURCE_NAME_NOT_FOUND}},
    {"LoadCursorA", {0, ERROR_RESOURCE_NAME_NOT_FOUND}},
    {"LoadAcceleratorsA", {0, ERROR_RESOURCE_NAME_NOT_FOUND}},
    {"RegisterClassExA", {0, ERROR_CLASS_ALREADY_EXISTS}},
    {"CreateWindowExA", {0, ERROR_NOT_ENOUGH_MEMORY}},
    {"DestroyWindow", {FALSE, ERROR_INVALID_WINDOW_HANDLE}},
    {"GetMessageA", {-1, ERROR_INVALID_HANDLE}},
    {"PeekMessageA", {FALSE, 0}},
    {"PostMessageA", {FALSE, ERROR_INVALID_WINDOW_HANDLE}},
    {"TranslateAcceleratorA", {0, ERROR_INVALID_HANDLE}},
    {"MessageBoxA", {0, ERROR_NOT_ENOUGH_MEMORY}},
};
// Calls that may say they did their work and have done none (a file system that drops the
// change, a delete that came back before it happened), with the result that says so; a final
// path's length with nothing written to the buffer.
const std::map<std::string, long long> kHollowSuccesses = {
    {"DeleteFileW", TRUE},
    {"SHFileOperationW", 0},
    {"SHDeleteKeyW", ERROR_SUCCESS},
    {"FindClose", TRUE},
    {"RegCloseKey", ERROR_SUCCESS},
    {"CloseHandle", TRUE},
    {"RemoveDirectoryW", TRUE},
    {"SetFileAttributesW", TRUE},
    {"GetFinalPathNameByHandleW", 40},
    {"QueryFullProcessImageNameW", TRUE},
    {"TerminateProcess", TRUE},
};
const std::set<std::string> kCannotFail = {
    "GetCommandLineW",  "GetCurrentProcess", "GetCurrentProcessId", "GetTickCount", "PostQuitMessage", "DefWindowProcA",
    "TranslateMessage", "DispatchMessageA",  "BeginPaint",          "EndPaint",     "ProcessEnd",      "Sleep"};

// How the call goes wrong: its usual failure, the same failure with last error 0 (a failure no
// code may take for success), or a success that did nothing.
enum class Wrong { Fails, FailsWithLastErrorZero, SucceedsDoingNothing };

struct Injection {
    std::string op;
    int nth;
    bool insideFlow;  // made while the flow ran, between reading the command line and its last box
    Wrong wrong = Wrong::Fails;
};

// Every call a run makes when nothing fails, as (operation, ordinal), from a clean run.
template <class Run>
std::vector<Injection> CallsOfCleanRun(Run run) {
    run();
    const std::vector<sim::Call>& calls = sim::Calls();
    size_t flowBegin = calls.size(), flowEnd = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].op == "GetCommandLineW" && flowBegin == calls.size()) flowBegin = i;
        if (calls[i].op == "MessageBoxA") flowEnd = i;
    }
    std::vector<Injection> out;
    std::map<std::string, int> seen;
    for (size_t i = 0; i < calls.size(); ++i) {
        int nth = ++seen[calls[i].op];
        if (kCannotFail.count(calls[i].op)) continue;
        bool insideFlow = i >= flowBegin && i <= flowEnd;
        out.push_back({calls[i].op, nth, insideFlow});
        auto failure = kFailures.find(calls[i].op);
        if (failure != kFailures.end() && failure->second.lastError != 0)
            out.push_back({calls[i].op, nth, insideFlow, Wrong::FailsWithLastErrorZero});
        if (kHollowSuccesses.count(calls[i].op))
            out.push_back({calls[i].op, nth, insideFlow, Wrong::SucceedsDoingNothing});
    }
    return out;
}

void Inject(const Injection& injection) {
    if (injection.wrong == Wrong::SucceedsDoingNothing) {
        sim::FailCall(injection.op, injection.nth, kHollowSuccesses.at(injection.op), 0);
        return;
    }
    auto failure = kFailures.find(injection.op);
    ASSERT_NE(failure, kFailures.end()) << "no realistic failure known for " << injection.op;
    DWORD lastError = injection.wrong == Wrong::FailsWithLastErrorZero ? 0 : failure->second.lastError;
    sim::FailCall(injection.op, injection.nth, failure->second.result, lastError);
}

std::string Describe(const Injection& injection) {
    const char* how = injection.wrong == Wrong::Fails                    ? " fails"
                      : injection.wrong == Wrong::FailsWithLastErrorZero ? " fails with last error 0"
                                                                         : " succeeds doing nothing";
    return injection.op + " #" + std::to_string(injection.nth) + how;
}

void ExpectOnlyProductGone(Layout layout, const std::vector<std::string>& before) {
    std::vector<std::string> after = sim::Tree();
    std::set<std::string> remaining(after.begin(), after.end()), existed(before.begin(), before.end());
    for (const std::string& path : before) {
        if (!remaining.count(path)) {
            EXPECT_TRUE(MayGo(layout, path)) << "deleted: " << path;
        }
    }
    for (const std::string& path : after) {
        // Only the launcher's copy may appear, in the temporary folder.
        if (!existed.count(path)) {
            EXPECT_TRUE(Below(path, "C:\\users\\tester\\Temp")) << "appeared: " << path;
        }
    }
    EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kOtherEntryKey));
    EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, installation::kMakerKey));
    if (layout == Layout::PlusPresent) {
        EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, installation::kUserKey));
    }
    installation::ExpectNoDriveRootPath();
}

class FaultInjection : public ::testing::TestWithParam<Layout> {};

// The child's run: started from the temporary copy with the marker, as the launcher starts it.
int RunRemovalPhase(Layout layout) {
    LayOut(layout);
    return app_fixture::RunWinMain();
}

TEST_P(FaultInjection, RemovalPhaseWithEachCallFailingInTurn) {
    Layout layout = GetParam();
    std::vector<Injection> injections = CallsOfCleanRun([&] { RunRemovalPhase(layout); });
    ASSERT_FALSE(injections.empty());
    for (const Injection& injection : injections) {
        SCOPED_TRACE(Describe(injection));
        LayOut(layout);
        std::vector<std::string> before = sim::Tree();
        Inject(injection);
        EXPECT_EQ(0, app_fixture::RunWinMain());
        ExpectOnlyProductGone(layout, before);

        const std::vector<sim::Box> boxes = sim::Boxes();
        // Within the flow only a failing box itself may leave the user without one; a shell that
        // fails before its window exists runs no flow at all.
        if (injection.insideFlow) {
            EXPECT_EQ(injection.op == "MessageBoxA" ? 0u : 1u, boxes.size());
        } else {
            EXPECT_LE(boxes.size(), 1u);
        }
        bool folderStayed = sim::Exists(kFolders.MenuProduct()) || sim::Exists(kFolders.ProgramFolder());
        if (layout != Layout::PlusPresent && folderStayed && !boxes.empty()) {
            EXPECT_EQ(flow_fixture::kErrorText, boxes.back().text) << "a product folder stayed";
        }
    }
}

TEST_P(FaultInjection, EachKnownFolderMissingOrEmpty) {
    Layout layout = GetParam();
    for (int csidl : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAM_FILES, CSIDL_COMMON_DESKTOPDIRECTORY}) {
        for (bool empty : {false, true}) {
            std::string what = "folder " + std::to_string(csidl) + (empty ? " empty" : " unknown");
            SCOPED_TRACE(what);
            LayOut(layout);
            if (empty)
                sim::SetKnownFolder(csidl, "");
            else
                sim::FailKnownFolder(csidl);
            // The same names on the drive root must survive a lookup that went wrong.
            sim::AddFile("C:\\Kestrune\\Orlavex\\OrlavexFree.exe");
            sim::AddFile("C:\\Orlavex Free Image Editor.lnk");
            std::vector<std::string> before = sim::Tree();
            EXPECT_EQ(0, app_fixture::RunWinMain());
            ExpectOnlyProductGone(layout, before);
            ASSERT_EQ(1u, sim::Boxes().size());
            EXPECT_EQ(flow_fixture::kErrorText, sim::Boxes()[0].text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts,
                         FaultInjection,
                         ::testing::Values(Layout::FreeAlone, Layout::FreeWithNeighbour, Layout::PlusPresent),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             switch (info.param) {
                                 case Layout::FreeAlone:
                                     return std::string("FreeAlone");
                                 case Layout::FreeWithNeighbour:
                                     return std::string("FreeWithNeighbour");
                                 case Layout::PlusPresent:
                                     return std::string("PlusPresent");
                             }
                             return std::string();
                         });

// The launcher's run: started by hand from the program folder, confirmed.
void StartLauncher() {
    LayOut(Layout::FreeAlone, program::Phase::Launch);
}

// Whether the injection was the close of the handle that created the copy (CREATE_NEW).
bool ClosedNothingOfCreatedCopy(const Injection& injection) {
    if (injection.op != "CloseHandle") return false;
    const std::vector<sim::Call> closes = sim::CallsOf("CloseHandle");
    if ((int)closes.size() < injection.nth) return false;
    for (const sim::Call& open : sim::CallsOf("CreateFileW"))
        if (open.args[4] == std::to_string(CREATE_NEW) &&
            std::to_string(open.result) == closes[injection.nth - 1].args[0])
            return true;
    return false;
}

TEST(FaultInjectionLaunch, HandOverWithEachCallFailingInTurn) {
    std::vector<Injection> injections = CallsOfCleanRun([] {
        StartLauncher();
        app_fixture::RunWinMain();
    });
    ASSERT_FALSE(injections.empty());
    for (const Injection& injection : injections) {
        SCOPED_TRACE(Describe(injection));
        StartLauncher();
        std::vector<std::string> before = sim::Tree();
        Inject(injection);
        EXPECT_EQ(0, app_fixture::RunWinMain());
        EXPECT_FALSE(sim::Deadlocked());
        // Nothing of the product goes in the launcher: only the copy may appear in the temporary folder.
        ExpectOnlyProductGone(Layout::PlusPresent, before);
        for (const std::string& path : before) EXPECT_TRUE(sim::Exists(path)) << "the launcher deleted " << path;
        // The confirmation first; after OK, the error box exactly when no child was started, and
        // then nothing of the hand-over is left in the temporary folder.
        const bool started = flow_fixture::ChildRuns();
        ASSERT_LE(sim::Boxes().size(), 2u);
        if (!sim::Boxes().empty()) {
            EXPECT_EQ(flow_fixture::kConfirmText, sim::Boxes()[0].text);
        }
        if (sim::Boxes().size() == 2) {
            EXPECT_FALSE(started);
            EXPECT_EQ(flow_fixture::kErrorText, sim::Boxes()[1].text);
        }
        const bool confirmed = sim::CallsOf("MessageBoxA").size() > 0 && sim::CallsOf("MessageBoxA")[0].result == IDOK;
        if (confirmed && !started) {
            EXPECT_EQ(2u, sim::CallsOf("MessageBoxA").size()) << "a hand-over that started nothing is told";
            // A child that could not be ended, left suspended, keeps its image, the copy, until it ends.
            const int child = flow_fixture::ChildPid();
            if (child && sim::ProcessOf(child).running) sim::EndProcess(child);
            // Only a creating handle that does not close (which Windows never does to a valid
            // handle) keeps the fresh copy open for writing: then it can be neither held nor deleted.
            // Nor is a copy whose identity could not be learnt at its creation: nothing tells it
            // from another file a racer put at its name, so the hold keeps what it holds.
            const bool identityUnknown = injection.op == "GetFileInformationByHandle" && injection.nth == 1;
            if (!ClosedNothingOfCreatedCopy(injection) && !identityUnknown) {
                EXPECT_TRUE(flow_fixture::TempCopies().empty());
            }
        }
    }
}

// Another window of the current process, to receive what arrives while the program runs; NULL
// when an injected failure keeps it from being made.
HWND MakeVisitor() {
    return MakeTestWindow("Visitor");
}

// The whole uninstall, every call of both processes failing in turn: the launcher hands over, the
// child waits for it with a message arriving meanwhile, both main windows' loops run, and the
// program folder holds links to the user's files, the product's keys registry links to another
// vendor's key and another product's entry, and the shortcut on the desktop is read-only.
const std::string kUserFiles = "C:\\users\\tester\\Documents\\Brushes";
const std::string kVendorKey = "Software\\Brushwick\\Brushes";

void LayOutWholeUninstall() {
    LayOut(Layout::FreeAlone, program::Phase::Launch);
    sim::AddFile(kUserFiles + "\\round.brush", "the user's");
    sim::AddFolderLink(kFolders.ProgramFolder() + "\\Brushes", kUserFiles);
    sim::AddFileLink(kFolders.ProgramFolder() + "\\favourite.brush", kUserFiles + "\\round.brush");
    sim::SetValue(HKEY_CURRENT_USER, kVendorKey, "Size", "12");
    sim::AddKeyLink(HKEY_CURRENT_USER, installation::kUserKey + "\\Filters\\Brushwick", HKEY_CURRENT_USER,
                    "Software\\Brushwick");
    sim::AddKeyLink(HKEY_LOCAL_MACHINE, installation::kEntryKey + "\\Related", HKEY_LOCAL_MACHINE,
                    installation::kOtherEntryKey);
    sim::SetAttributes(kFolders.DesktopShortcut(), FILE_ATTRIBUTE_READONLY);
    // Both main windows stay, so that both loops run.
    sim::FailCall("DestroyWindow", 0, FALSE, ERROR_ACCESS_DENIED);
    // A key for another window of the launcher, which its loop retrieves.
    sim::QueueInput(WM_KEYDOWN, 'A', 1, MakeVisitor());
}

void RunWholeUninstall() {
    app_fixture::RunWinMain();
    if (!flow_fixture::ChildRuns()) return;
    const int child = flow_fixture::ChildPid();
    sim::EndProcessAt(1, sim::Now() + 80);  // the launcher ends shortly after its WinMain returned
    sim::RunAs(child, [] {
        // A message that arrives while the child waits for the launcher.
        HWND visitor = MakeVisitor();
        if (visitor) PostMessageA(visitor, WM_USER + 1, 0, 0);
        app_fixture::RunStartedWinMain();
    });
}

TEST(FaultInjectionWholeUninstall, EveryCallOfBothProcessesFailingInTurn) {
    std::vector<Injection> injections = CallsOfCleanRun([] {
        LayOutWholeUninstall();
        RunWholeUninstall();
    });
    std::set<std::string> ops;
    for (const Injection& injection : injections) ops.insert(injection.op);
    for (const char* op :
         {"MsgWaitForMultipleObjects", "PeekMessageA", "GetMessageA", "TranslateAcceleratorA", "LoadAcceleratorsA",
          "GetProcessId", "RemoveDirectoryW", "SetFileAttributesW", "GetFinalPathNameByHandleW", "RegEnumKeyExW",
          "RegQueryValueExW", "RegOpenKeyExW", "NtDeleteKey"})
        EXPECT_EQ(1u, ops.count(op)) << op << " is not reached by the clean run";
    for (const Injection& injection : injections) {
        SCOPED_TRACE(Describe(injection));
        LayOutWholeUninstall();
        const std::vector<std::string> before = sim::Tree();
        const std::vector<std::string> userFiles = sim::Tree(kUserFiles);
        Inject(injection);
        RunWholeUninstall();
        EXPECT_FALSE(sim::Deadlocked());
        ExpectOnlyProductGone(Layout::FreeAlone, before);
        EXPECT_EQ(userFiles, sim::Tree(kUserFiles)) << "what a link points to was touched";
        EXPECT_EQ("the user's", sim::FileContent(kUserFiles + "\\round.brush"));
        EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, kVendorKey)) << "a registry link's target was deleted";
        // The confirmation, then one outcome: the child's, or the launcher's error box.
        const std::vector<sim::Box> boxes = sim::Boxes();
        ASSERT_LE(boxes.size(), 2u);
        bool folderStayed = sim::Exists(kFolders.MenuProduct()) || sim::Exists(kFolders.ProgramFolder());
        if (boxes.size() == 2 && folderStayed) {
            EXPECT_EQ(flow_fixture::kErrorText, boxes.back().text);
        }
    }
}

}  // namespace

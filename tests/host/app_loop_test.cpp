// WinMain's paths to its end: the DLL search restriction first, the creation outcomes, the
// message loop with its accelerators, and exit code 0 on each.
#include "tests/host/app_fixture.h"
#include "tests/host/test_window.h"

namespace {

TEST(AppStart, RestrictsTheDllSearchToSystem32BeforeAnythingElse) {
    app_fixture::FreshProcess(program::Phase::Removal);
    app_fixture::RunWinMain();
    std::vector<sim::Call> calls = sim::Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ("GetModuleHandleA", calls[0].op);
    EXPECT_EQ((std::vector<std::string>{"kernel32.dll"}), calls[0].args);
    EXPECT_EQ("GetProcAddress", calls[1].op);
    EXPECT_EQ((std::vector<std::string>{app_fixture::Arg(sim::Kernel32Handle()), "SetDefaultDllDirectories"}),
              calls[1].args);
    EXPECT_EQ("SetDefaultDllDirectories", calls[2].op);
    EXPECT_EQ((std::vector<std::string>{std::to_string(LOAD_LIBRARY_SEARCH_SYSTEM32)}), calls[2].args);
    EXPECT_EQ((DWORD)LOAD_LIBRARY_SEARCH_SYSTEM32, sim::DllDirectoryFlags());
    // Then, from the system folder, what Wine's own libraries would look for beside the program.
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ((std::vector<std::string>{"ole32.dll", "NULL", std::to_string(LOAD_LIBRARY_SEARCH_SYSTEM32)}),
              calls[3].args);
    EXPECT_EQ((std::vector<std::string>{"msimg32.dll", "NULL", std::to_string(LOAD_LIBRARY_SEARCH_SYSTEM32)}),
              calls[4].args);
    EXPECT_EQ((std::vector<std::string>{"ole32.dll", "msimg32.dll"}), sim::LoadedLibraries());
    EXPECT_EQ("LoadStringA", calls[5].op);
}

// Without the restriction nothing is loaded beforehand: a search that could not be restricted
// would look beside the program first.
TEST(AppStart, LoadsNothingBeforehandWithoutTheRestriction) {
    app_fixture::FreshProcess(program::Phase::Removal);
    sim::FailCall("SetDefaultDllDirectories", 0, FALSE, ERROR_INVALID_PARAMETER);
    app_fixture::RunWinMain();
    EXPECT_EQ(0, sim::CallCount("LoadLibraryExW"));
}

TEST(AppStart, RunsOnWhenTheDllSearchCannotBeRestricted) {
    struct Case {
        const char* name;
        void (*arrange)();
    } cases[] = {
        {"kernel32 without SetDefaultDllDirectories", [] { sim::HideExport("SetDefaultDllDirectories"); }},
        {"the lookup of kernel32 fails", [] { sim::FailCall("GetModuleHandleA", 1, 0, ERROR_MOD_NOT_FOUND); }},
        {"the call itself fails", [] { sim::FailCall("SetDefaultDllDirectories", 0, FALSE, ERROR_INVALID_PARAMETER); }},
        {"a library not to be loaded beforehand", [] { sim::FailCall("LoadLibraryExW", 0, 0, ERROR_MOD_NOT_FOUND); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_fixture::FreshProcess(program::Phase::Removal);
        c.arrange();
        EXPECT_EQ(0, app_fixture::RunWinMain());
        // The rest of the run as usual: the class, the window, the flow's box.
        EXPECT_EQ(1, sim::CallCount("RegisterClassExA"));
        EXPECT_EQ(1, sim::CallCount("CreateWindowExA"));
        EXPECT_FALSE(sim::Boxes().empty());
    }
}

// The main window stays, and so the loop runs, only when it cannot be destroyed in its WM_CREATE:
// then the quit message the loop ends on is posted there instead.
void KeepTheWindow() {
    sim::FailCall("DestroyWindow", 0, FALSE, ERROR_ACCESS_DENIED);
}

// Every path ends with 0, and whether the loop runs follows only from the creation's report.
TEST(AppExit, ZeroOnEveryPath) {
    struct Case {
        const char* name;
        void (*arrange)();
        bool windowMade;
        bool flowRuns;
        bool loopRuns;
    } cases[] = {
        {"window destroyed in its creation, reported as not created", [] {}, true, true, false},
        {"window not destroyed in its creation, reported as created", KeepTheWindow, true, true, true},
        {"class registration fails", [] { sim::FailCall("RegisterClassExA", 1, 0, ERROR_INVALID_PARAMETER); }, false,
         false, false},
        {"creation fails before any message", [] { sim::FailCall("CreateWindowExA", 1, 0, ERROR_NOT_ENOUGH_MEMORY); },
         false, false, false},
        {"the window procedure refuses WM_NCCREATE",
         [] { sim::OnDefWindowProc([](HWND, UINT m, WPARAM, LPARAM, LRESULT r) { return m == WM_NCCREATE ? 0 : r; }); },
         true, false, false},
        // An empty class name is refused: the creation then finds no class.
        {"the strings are missing",
         [] {
             sim::RemoveString(IDS_APP_TITLE);
             sim::RemoveString(IDC_UNINSTALLFREE);
         },
         false, false, false},
        {"the box fails", [] { sim::FailCall("MessageBoxA", 0, 0, ERROR_NOT_ENOUGH_MEMORY); }, true, true, false},
        {"the removal counts a failure", [] { sim::FailKnownFolder(CSIDL_PROGRAM_FILES); }, true, true, false},
        // A failing retrieval ends the loop at once: asking again would spin for ever.
        {"GetMessageA fails while the loop runs",
         [] {
             KeepTheWindow();
             sim::FailCall("GetMessageA", 0, (BOOL)-1, ERROR_INVALID_HANDLE);  // GetMessage's error, not a handle
         },
         true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_fixture::FreshProcess(program::Phase::Removal);
        c.arrange();
        EXPECT_EQ(0, app_fixture::RunWinMain());
        EXPECT_EQ(c.windowMade, !sim::Windows().empty());
        EXPECT_EQ(c.flowRuns, sim::CallCount("MessageBoxA") > 0);
        EXPECT_EQ(c.loopRuns ? 1 : 0, sim::CallCount("LoadAcceleratorsA"));
        // The loop ends on its first retrieval, the quit message posted in WM_CREATE.
        EXPECT_EQ(c.loopRuns ? 1 : 0, sim::CallCount("GetMessageA"));
        EXPECT_FALSE(sim::Stalled());
        for (const sim::Window& w : sim::Windows()) EXPECT_EQ(c.loopRuns, w.alive);
    }
}

TEST(AppLoop, AcceleratorTableIsTheProgramsOwn) {
    app_fixture::FreshProcess(program::Phase::Removal);
    KeepTheWindow();
    app_fixture::RunWinMain();
    std::vector<sim::Call> loads = sim::CallsOf("LoadAcceleratorsA");
    ASSERT_EQ(1u, loads.size());
    EXPECT_EQ((std::vector<std::string>{app_fixture::Arg(sim::ModuleHandle()), "#109"}), loads[0].args);
}

// A window of the process that is alive while the loop runs and records what reaches it.
std::vector<MSG> g_received;
LRESULT CALLBACK RecordingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_COMMAND || uMsg == WM_CHAR || uMsg == WM_SYSCHAR) {
        MSG m{};
        m.hwnd = hWnd;
        m.message = uMsg;
        m.wParam = wParam;
        m.lParam = lParam;
        g_received.push_back(m);
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
HWND MakeRecordingWindow() {
    return MakeTestWindow("KEYTARGET", RecordingProc);
}

// What the loop does with a message depends only on the accelerator call's answer: one that was
// translated is not passed on; any other is translated to characters and dispatched. Which keys
// the table holds is checked on the built executable's resources.
TEST(AppLoop, ATranslatedKeyIsNotPassedOn) {
    for (bool translated : {true, false}) {
        SCOPED_TRACE(translated ? "translated" : "not translated");
        app_fixture::FreshProcess(program::Phase::Removal);
        KeepTheWindow();
        g_received.clear();
        HWND target = MakeRecordingWindow();
        sim::QueueInput(WM_SYSCHAR, (WPARAM)'?', 0x20000001, target);
        sim::FailCall("TranslateAcceleratorA", 1, translated ? 1 : 0, 0);

        EXPECT_EQ(0, app_fixture::RunWinMain());

        std::vector<sim::Call> translations = sim::CallsOf("TranslateAcceleratorA");
        ASSERT_EQ(1u, translations.size());  // the key; the quit message ends the loop unseen
        EXPECT_EQ(app_fixture::Arg(target), translations[0].args[0]);
        EXPECT_EQ(sim::CallsOf("LoadAcceleratorsA").at(0).result, std::stoll(translations[0].args[1]));
        EXPECT_EQ(translated ? 0 : 1, sim::CallCount("TranslateMessage"));
        EXPECT_EQ(translated ? 0 : 1, sim::CallCount("DispatchMessageA"));
        EXPECT_EQ(translated ? 0u : 1u, g_received.size());
    }
}

}  // namespace

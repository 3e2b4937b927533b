// MainWndProc's dispatch, message by message, on a live window of the test's own whose other
// messages reach MainWndProc too (its WM_CREATE does not, so the flow does not run on creation).
#include "tests/host/app_fixture.h"
#include "tests/host/test_window.h"

namespace {

LRESULT CALLBACK ForwardingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_CREATE) return 0;
    return MainWndProc(hWnd, uMsg, wParam, lParam);
}

HWND MakeWindow() {
    return MakeTestWindow("SHELLPROBE", ForwardingProc);
}

const LRESULT kDefaultResult = 0x5EED;

enum class Action { Default, Destroy, Paint, Quit, Flow };

struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    Action action;
};

// WM_COMMAND's wParam: the command in the low word, the notification (1 from an accelerator) in the
// high word.
constexpr WPARAM CommandWord(unsigned command, unsigned notification) {
    return (WPARAM)((notification & 0xFFFFu) << 16 | (command & 0xFFFFu));
}

const Case kCases[] = {
    {"the exit command", WM_COMMAND, IDM_EXIT, 0, Action::Destroy},
    {"the exit command from an accelerator", WM_COMMAND, CommandWord(IDM_EXIT, 1), 0, Action::Destroy},
    {"the exit command, any notification and control", WM_COMMAND, CommandWord(IDM_EXIT, 0xFFFF), 0x1234,
     Action::Destroy},
    {"the about command", WM_COMMAND, IDM_ABOUT, 0, Action::Default},
    {"the about command from an accelerator", WM_COMMAND, CommandWord(IDM_ABOUT, 1), 0, Action::Default},
    {"the exit command in the high word only", WM_COMMAND, CommandWord(0, IDM_EXIT), 0, Action::Default},
    {"another command", WM_COMMAND, 0x2A, 0x77, Action::Default},
    {"paint", WM_PAINT, 0, 0, Action::Paint},
    {"destroy", WM_DESTROY, 0, 0, Action::Quit},
    {"create", WM_CREATE, 0, 0, Action::Flow},
    {"size", WM_SIZE, 0, 0x00640064, Action::Default},
    {"character Alt+?", WM_SYSCHAR, '?', 0x20000001, Action::Default},
    {"application message", WM_USER + 7, 0xABCDEF, -5, Action::Default},
};

TEST(AppDispatch, EachMessageGetsItsActionAndResult) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        app_fixture::FreshProcess(program::Phase::Removal);
        HWND hwnd = MakeWindow();
        ASSERT_NE(nullptr, hwnd);
        HWND storedAtDefault = nullptr;
        sim::OnDefWindowProc([&](HWND, UINT, WPARAM, LPARAM, LRESULT) {
            storedAtDefault = g_mainWindow;
            return kDefaultResult;
        });
        sim::ClearCalls();
        g_mainWindow = nullptr;

        LRESULT result = MainWndProc(hwnd, c.message, c.wParam, c.lParam);

        EXPECT_EQ(hwnd, g_mainWindow);
        const sim::Window* w = sim::FindWindowRecord(hwnd);
        std::vector<std::string> ops = app_fixture::Ops();
        std::vector<std::string> window = {app_fixture::Arg(hwnd)};
        switch (c.action) {
            case Action::Default: {
                // The four arguments as they came, and the default processing's result back.
                EXPECT_EQ(kDefaultResult, result);
                std::vector<sim::Call> defaults = sim::CallsOf("DefWindowProcA");
                ASSERT_EQ(1u, defaults.size());
                EXPECT_EQ((std::vector<std::string>{app_fixture::Arg(hwnd), std::to_string(c.message),
                                                    std::to_string((long long)c.wParam),
                                                    std::to_string((long long)c.lParam)}),
                          defaults[0].args);
                EXPECT_EQ(hwnd, storedAtDefault);
                EXPECT_EQ(0, sim::CallCount("DestroyWindow"));
                break;
            }
            case Action::Destroy:
                EXPECT_EQ(0, result);
                ASSERT_EQ(1, sim::CallCount("DestroyWindow"));
                EXPECT_EQ("DestroyWindow", ops[0]);
                EXPECT_EQ(window, sim::CallsOf("DestroyWindow")[0].args);
                EXPECT_FALSE(w->alive);
                EXPECT_TRUE(sim::QuitPosted());  // by WM_DESTROY, on the way
                // The command itself goes nowhere else.
                for (const sim::Call& d : sim::CallsOf("DefWindowProcA"))
                    EXPECT_NE(std::to_string(WM_COMMAND), d.args[1]);
                break;
            case Action::Paint: {
                // Nothing drawn: the paint is begun and ended on the same record, and that is all.
                EXPECT_EQ(0, result);
                ASSERT_EQ((std::vector<std::string>{"BeginPaint", "EndPaint"}), ops);
                EXPECT_EQ(sim::Calls()[0].args, sim::Calls()[1].args);
                EXPECT_EQ(app_fixture::Arg(hwnd), sim::Calls()[0].args[0]);
                EXPECT_TRUE(w->alive);
                break;
            }
            case Action::Quit:
                EXPECT_EQ(0, result);
                EXPECT_EQ((std::vector<std::string>{"PostQuitMessage"}), ops);
                EXPECT_EQ((std::vector<std::string>{"0"}), sim::CallsOf("PostQuitMessage")[0].args);
                EXPECT_TRUE(sim::QuitPosted());
                EXPECT_EQ(0, sim::QuitCode());
                break;
            case Action::Flow: {
                // The flow ran with this window as the owner of its boxes, then the window went.
                EXPECT_EQ(0, result);
                ASSERT_FALSE(sim::Boxes().empty());
                for (const sim::Box& box : sim::Boxes()) EXPECT_EQ(hwnd, box.owner);
                EXPECT_EQ(window, sim::CallsOf("DestroyWindow").back().args);
                EXPECT_FALSE(w->alive);
                EXPECT_TRUE(sim::QuitPosted());
                break;
            }
        }
    }
}

TEST(AppDispatch, EveryEntryStoresItsWindowBeforeActing) {
    // Re-entered for another window (as a box's modal loop may do), the handle follows the entry.
    app_fixture::FreshProcess(program::Phase::Removal);
    HWND first = MakeWindow();
    HWND second = CreateWindowExA(0, "SHELLPROBE", "second", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, second);
    std::vector<HWND> seen;
    sim::OnDefWindowProc([&](HWND, UINT, WPARAM, LPARAM, LRESULT standard) {
        seen.push_back(g_mainWindow);
        return standard;
    });
    g_mainWindow = first;
    MainWndProc(second, WM_USER, 0, 0);
    MainWndProc(first, WM_USER, 0, 0);
    EXPECT_EQ((std::vector<HWND>{second, first}), seen);
}

TEST(AppDispatch, BoxesModalLoopReEntersTheSameDispatch) {
    // A command 105 posted while the confirmation is up is dispatched by the box's own loop.
    app_fixture::FreshProcess(program::Phase::Removal);
    sim::OnBox([](const sim::Box& box) {
        if (box.owner) PostMessageA(box.owner, WM_COMMAND, 105, 0);
        return IDCANCEL;
    });
    EXPECT_EQ(0, app_fixture::RunWinMain());
    std::vector<sim::Window> windows = sim::Windows();
    ASSERT_EQ(1u, windows.size());
    EXPECT_FALSE(windows[0].alive);
    EXPECT_EQ(0, sim::QuitCode());
    EXPECT_FALSE(sim::Stalled());
}

}  // namespace

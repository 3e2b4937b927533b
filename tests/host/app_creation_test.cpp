// The main window's creation: its arguments, the flow running inside it, and that the window is
// never shown, whatever the start-up information says.
#include "tests/host/app_fixture.h"

namespace {

TEST(AppCreation, HiddenOverlappedWindowWithDefaultPlacementAndNoParentMenuOrParameter) {
    app_fixture::FreshProcess(program::Phase::Removal);
    app_fixture::RunWinMain();

    std::vector<sim::Call> creations = sim::CallsOf("CreateWindowExA");
    ASSERT_EQ(1u, creations.size());
    const std::string byDefault = std::to_string(CW_USEDEFAULT);
    EXPECT_EQ((std::vector<std::string>{"0", program::kClassName, program::kTitle, std::to_string(WS_OVERLAPPEDWINDOW),
                                        byDefault, "0", byDefault, "0", "NULL", "NULL",
                                        app_fixture::Arg(sim::ModuleHandle()), "NULL"}),
              creations[0].args);
    std::vector<sim::Window> windows = sim::Windows();
    ASSERT_EQ(1u, windows.size());
    EXPECT_EQ(0u, windows[0].style & WS_VISIBLE);
    EXPECT_EQ((DWORD)WS_OVERLAPPEDWINDOW, windows[0].style);
}

TEST(AppCreation, FlowRunsInsideWmCreateWithTheWindowAsOwnerThenTheWindowIsDestroyed) {
    app_fixture::FreshProcess(program::Phase::Removal);
    HWND ownerSeen = nullptr;
    bool aliveDuringBox = false;
    sim::OnBox([&](const sim::Box& box) {
        ownerSeen = box.owner;
        const sim::Window* w = sim::FindWindowRecord(box.owner);
        aliveDuringBox = w && w->alive;
        return IDCANCEL;
    });
    EXPECT_EQ(0, app_fixture::RunWinMain());

    std::vector<sim::Window> windows = sim::Windows();
    ASSERT_EQ(1u, windows.size());
    ASSERT_FALSE(sim::Boxes().empty());
    for (const sim::Box& box : sim::Boxes()) EXPECT_EQ(windows[0].hwnd, box.owner);
    EXPECT_EQ(windows[0].hwnd, ownerSeen);
    EXPECT_TRUE(aliveDuringBox);
    EXPECT_FALSE(windows[0].alive);
    EXPECT_EQ(windows[0].hwnd, g_mainWindow);

    // The box comes after WM_CREATE reached the window and before WM_DESTROY did.
    std::vector<std::string> ops = app_fixture::Ops();
    auto at = [&](const std::string& op) { return std::find(ops.begin(), ops.end(), op) - ops.begin(); };
    EXPECT_LT(at("CreateWindowExA"), at("MessageBoxA"));
    EXPECT_LT(at("MessageBoxA"), at("DestroyWindow"));
    EXPECT_LT(at("DestroyWindow"), at("PostQuitMessage"));
}

TEST(AppCreation, NeverShownWhateverTheShowCommandOrCommandLineArgument) {
    struct Case {
        const char* cmdLine;
        int nCmdShow;
    } cases[] = {
        {"", SW_SHOWDEFAULT},     {"", SW_HIDE},       {"", SW_SHOWMINIMIZED},
        {"", SW_SHOWMAXIMIZED},   {"", SW_SHOWNORMAL}, {"Test", SW_SHOWDEFAULT},
        {"/S /D=C:\\x", SW_SHOW},
    };
    app_fixture::FreshProcess(program::Phase::Removal);
    app_fixture::RunWinMainWith("", SW_SHOWDEFAULT);
    const std::vector<sim::Call> reference = sim::Calls();

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.cmdLine + "\", show command " + std::to_string(c.nCmdShow));
        app_fixture::FreshProcess(program::Phase::Removal);
        EXPECT_EQ(0, app_fixture::RunWinMainWith(c.cmdLine, c.nCmdShow));
        // ShowWindow and UpdateWindow are not on the simulated platform: a call would not compile.
        for (const sim::Window& w : sim::Windows()) EXPECT_FALSE(w.everVisible);
        // The shell does the same thing every time: neither argument is looked at.
        ASSERT_EQ(reference.size(), sim::Calls().size());
        for (size_t i = 0; i < reference.size(); ++i) {
            EXPECT_EQ(reference[i].op, sim::Calls()[i].op) << "call " << i;
            EXPECT_EQ(reference[i].args, sim::Calls()[i].args) << "call " << i << " " << reference[i].op;
        }
    }
}

}  // namespace

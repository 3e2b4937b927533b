// The main window class as RegisterClassExA receives it, and the strings WinMain loads for it.
#include "tests/host/app_fixture.h"

namespace {

// A resource named by its number, as the call log renders MAKEINTRESOURCE.
std::string Resource(uintptr_t id) {
    return "#" + std::to_string(id);
}

TEST(AppClass, RegisteredWithTheProgramsIconsArrowCursorWindowBrushAndNoMenu) {
    app_fixture::FreshProcess(program::Phase::Removal);
    app_fixture::RunWinMain();

    ASSERT_EQ(1u, sim::Classes().size());
    const sim::ClassRecord& c = sim::Classes()[0];
    const WNDCLASSEXA& f = c.fields;
    EXPECT_EQ(sizeof(WNDCLASSEXA), f.cbSize);
    EXPECT_EQ((UINT)(CS_HREDRAW | CS_VREDRAW), f.style);
    EXPECT_EQ(&MainWndProc, f.lpfnWndProc);
    EXPECT_EQ(0, f.cbClsExtra);
    EXPECT_EQ(0, f.cbWndExtra);
    EXPECT_EQ(sim::ModuleHandle(), f.hInstance);
    EXPECT_EQ(sim::IconHandle(IDI_UNINSTALLFREE), f.hIcon);
    EXPECT_EQ(sim::IconHandle(IDI_SMALL), f.hIconSm);
    EXPECT_EQ(sim::ArrowCursor(), f.hCursor);
    EXPECT_EQ((HBRUSH)(intptr_t)(COLOR_WINDOW + 1), f.hbrBackground);
    EXPECT_TRUE(c.menuNameIsNull);
    EXPECT_EQ(program::kClassName, c.name);

    // Each icon group from the program's own module, the cursor from the system's.
    std::string module = app_fixture::Arg(sim::ModuleHandle());
    std::vector<sim::Call> icons = sim::CallsOf("LoadIconA");
    ASSERT_EQ(2u, icons.size());
    EXPECT_EQ((std::vector<std::string>{module, Resource(IDI_UNINSTALLFREE)}), icons[0].args);
    EXPECT_EQ((std::vector<std::string>{module, Resource(IDI_SMALL)}), icons[1].args);
    std::vector<sim::Call> cursors = sim::CallsOf("LoadCursorA");
    ASSERT_EQ(1u, cursors.size());
    EXPECT_EQ((std::vector<std::string>{"NULL", Resource((uintptr_t)IDC_ARROW)}), cursors[0].args);
}

TEST(AppClass, TitleAndClassNameComeFromStrings103And109WithinTheirBuffers) {
    const std::string longText(150, 'w');
    struct Case {
        const char* name;
        std::string title;  // string 103
        std::string klass;  // string 109
        std::string wantTitle;
        std::string wantClass;
    } cases[] = {
        {"program's own", program::kTitle, program::kClassName, program::kTitle, program::kClassName},
        {"other strings", "Another Title", "OTHERCLASS", "Another Title", "OTHERCLASS"},
        {"longer than the buffers", longText, "K" + longText, std::string(99, 'w'), "K" + std::string(98, 'w')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_fixture::FreshProcess(program::Phase::Removal);
        sim::SetString(IDS_APP_TITLE, c.title);
        sim::SetString(IDC_UNINSTALLFREE, c.klass);
        app_fixture::RunWinMain();

        std::vector<sim::Call> loads = sim::CallsOf("LoadStringA");
        ASSERT_EQ(2u, loads.size());
        EXPECT_EQ(std::to_string(IDS_APP_TITLE), loads[0].args[1]);
        EXPECT_EQ(std::to_string(kMaxLoadString), loads[0].args[3]);
        EXPECT_EQ(std::to_string(IDC_UNINSTALLFREE), loads[1].args[1]);
        EXPECT_EQ(std::to_string(kMaxLoadString), loads[1].args[3]);
        ASSERT_EQ(1u, sim::Classes().size());
        EXPECT_EQ(c.wantClass, sim::Classes()[0].name);
        std::vector<sim::Window> windows = sim::Windows();
        ASSERT_EQ(1u, windows.size());
        EXPECT_EQ(c.wantClass, windows[0].className);
        EXPECT_EQ(c.wantTitle, windows[0].title);
    }
}

}  // namespace

// Which phase a process runs, decided from its raw command line: the removal marker "Test" counts
// only as a whole argument after the program's own path, byte for byte; the argument right after
// it, when a plain decimal number, is the launcher's handle.
#include <string>

#include "tests/host/flow_fixture.h"

namespace {

using namespace flow_fixture;

const std::string kExe = "C:\\Program Files\\Kestrune\\Orlavex\\UninstallFree.exe";
const std::string kQuoted = "\"" + kExe + "\"";
const std::string kCopy = "\"C:\\users\\tester\\Temp\\Del1A2B.tmp\"";

struct PhaseCase {
    const char* name;
    std::string commandLine;
    bool removal;
    unsigned long long launcher;  // the handle value found, 0 for none
};

const PhaseCase kCases[] = {
    // The program alone.
    {"quoted program path, no arguments", kQuoted, false, 0},
    {"unquoted program path, no arguments", "C:\\PROGRA~1\\Kestrune\\Orlavex\\UninstallFree.exe", false, 0},
    {"empty command line", "", false, 0},
    {"blank after the program", kQuoted + " ", false, 0},
    // The marker's letters in the program's own path.
    {"quoted path through a Tests folder", "\"C:\\Tests\\UninstallFree.exe\"", false, 0},
    {"unquoted path through a Tests folder", "C:\\Tests\\UninstallFree.exe", false, 0},
    {"quoted path through a Test folder", "\"C:\\Test\\UninstallFree.exe\"", false, 0},
    {"quoted path with a blank before Test", "\"C:\\My Test\\UninstallFree.exe\"", false, 0},
    {"quoted path through a folder named Test Test", "\"C:\\Test Test\\UninstallFree.exe\"", false, 0},
    {"copy named Test.tmp", "\"C:\\users\\tester\\Temp\\Test.tmp\"", false, 0},
    {"Test right after the closing quote", kQuoted + "Test", false, 0},
    // Arguments that are not the marker.
    {"Testing", kQuoted + " Testing", false, 0},
    {"MyTest", kQuoted + " MyTest", false, 0},
    {"lower case test", kQuoted + " test", false, 0},
    {"upper case TEST", kQuoted + " TEST", false, 0},
    {"Test inside an option", kQuoted + " /mode=Test", false, 0},
    {"quoted \"Test\"", kQuoted + " \"Test\"", false, 0},
    {"Test with a trailing period", kQuoted + " Test.", false, 0},
    // The marker as a whole argument.
    {"quoted program, Test", kQuoted + " Test", true, 0},
    {"unquoted program, Test", kExe.substr(0, 2) + "\\UninstallFree.exe Test", true, 0},
    {"program in a Tests folder, Test", "\"C:\\Tests\\UninstallFree.exe\" Test", true, 0},
    {"Test as first of several", kQuoted + " Test /S /v", true, 0},
    {"Test in the middle", kQuoted + " /S Test /v", true, 0},
    {"Test as last", kQuoted + " /S /v Test", true, 0},
    {"Test after a tab", kQuoted + "\tTest", true, 0},
    {"Test between tabs and blanks", kQuoted + " \t Test \t", true, 0},
    {"Test after a Testing", kQuoted + " Testing Test", true, 0},
    // The launcher's handle after the marker.
    {"copy's line with handle", kCopy + " Test 260", true, 260},
    {"handle after a tab", kCopy + " Test\t260", true, 260},
    {"handle after several blanks", kCopy + " Test   260", true, 260},
    {"handle followed by more", kCopy + " Test 260 /v", true, 260},
    {"largest 32-bit handle", kCopy + " Test 4294967295", true, 4294967295ull},
    {"leading zeros", kCopy + " Test 0260", true, 260},
    {"value past 32 bits", kCopy + " Test 4294967296", true, 0},
    {"zero", kCopy + " Test 0", true, 0},
    {"negative", kCopy + " Test -260", true, 0},
    {"plus sign", kCopy + " Test +260", true, 0},
    {"hexadecimal", kCopy + " Test 0x104", true, 0},
    {"digits then letters", kCopy + " Test 260a", true, 0},
    {"quoted digits", kCopy + " Test \"260\"", true, 0},
    {"number not right after the marker", kCopy + " Test /v 260", true, 0},
    {"number before the marker", kCopy + " 260 Test", true, 0},
    {"marker in the copy's folder too", "\"C:\\Test\\Del1A2B.tmp\" Test 260", true, 260},
};

TEST(Phase, DecidedFromTheRawCommandLine) {
    for (const PhaseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        HANDLE launcher = (HANDLE)(intptr_t)0x55;
        EXPECT_EQ(c.removal, FindRemovalMarker(c.commandLine.c_str(), &launcher));
        EXPECT_EQ(c.launcher, (unsigned long long)(uintptr_t)launcher);
    }
}

TEST(Phase, NoCommandLineIsTheLaunchPhase) {
    HANDLE launcher = (HANDLE)(intptr_t)0x55;
    EXPECT_FALSE(FindRemovalMarker(nullptr, &launcher));
    EXPECT_EQ(nullptr, launcher);
}

// The process runs exactly the phase its command line selects: the launch phase asks first and
// removes nothing when declined; the removal phase asks nothing and removes.
TEST(Phase, RunUninstallRunsThePhaseOfItsCommandLine) {
    for (const PhaseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        installation::LayOutFree();
        sim::SetProcess(c.commandLine, kExe, "C:\\users\\tester");
        MakeMainWindow();
        sim::AnswerBoxes({IDCANCEL});
        RunUninstall();
        std::vector<std::string> boxes = BoxTexts(sim::CurrentPid());
        ASSERT_EQ(1u, boxes.size());
        if (c.removal) {
            EXPECT_NE(kConfirmText, boxes[0]);
            EXPECT_GT(sim::CallCount("SHGetSpecialFolderPathA"), 0);
        } else {
            EXPECT_EQ(kConfirmText, boxes[0]);
            EXPECT_EQ(0, sim::CallCount("SHGetSpecialFolderPathA"));
        }
    }
}

}  // namespace

// Which phase a process runs, decided from its raw command line: the removal marker "Test" counts
// only as a whole argument after the program's own part, byte for byte, the arguments split as the
// C run-time splits them; the argument right after it, when a plain decimal number, is the
// launcher's handle. The program's own part is the module's path when the line starts with it,
// blanks and all.
#include <string>

#include "tests/host/flow_fixture.h"

namespace {

using namespace flow_fixture;

const std::string kExe = "C:\\Program Files\\Kestrune\\Orlavex\\UninstallFree.exe";
const std::string kQuoted = "\"" + kExe + "\"";
const std::string kCopy = "\"C:\\users\\tester\\Temp\\Del1A2B.tmp\"";
// Unquoted program paths with blanks are common in shortcuts and uninstall entries.
const std::string kBlankExe = "C:\\My Test Dir\\UninstallFree.exe";

struct PhaseCase {
    const char* name;
    std::string commandLine;
    bool removal;
    unsigned long long launcher;  // the handle value found, 0 for none
    std::string module = kExe;    // what GetModuleFileNameW gives the process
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
    {"Test inside a quoted argument with blanks", kQuoted + " \"a Test b\"", false, 0},
    {"Test quoted with a blank", kQuoted + " \"Test \"", false, 0},
    {"escaped quotes around Test", kQuoted + " \\\"Test\\\"", false, 0},
    {"a trailing backslash", kQuoted + " Test\\", false, 0},
    {"doubled quote inside quotes is a literal quote", kQuoted + " \"Test\"\"", false, 0},
    {"two backslashes before a quote keep one", kQuoted + " \\\\\"Test\"", false, 0},
    // The program's own path with blanks, unquoted: its words are not arguments.
    {"unquoted path with a Test folder", kBlankExe, false, 0, kBlankExe},
    {"unquoted path with a Test folder, other letter case", "c:\\my test dir\\UNINSTALLFREE.EXE", false, 0, kBlankExe},
    {"unquoted path with a Test folder, then an argument", kBlankExe + " /v", false, 0, kBlankExe},
    {"unquoted path with a Test folder, then Test", kBlankExe + " Test 12", true, 12, kBlankExe},
    {"quoted path with a Test folder, then Test", Quoted(kBlankExe) + " Test", true, 0, kBlankExe},
    {"line not starting with the module path reads by the first blank", kBlankExe, true, 0,
     "C:\\MYTEST~1\\UNINST~1.EXE"},
    {"module path only as the start of a longer name", kBlankExe + "x Test", true, 0, kBlankExe},
    // Every ASCII letter matches its other case, the last of the alphabet too.
    {"unquoted path with a z and a Test folder, other letter case", "C:\\fuzz Test dir\\UninstallFree.exe", false, 0,
     "C:\\FUZZ TEST DIR\\UninstallFree.exe"},
    // A quote right after the module path unquoted is no end of it: by the run-time's rule the quote
    // opens, and the rest of the line is the program's.
    {"a quote after the unquoted module path, then Test", "C:\\Tools\\UninstallFree.exe\" Test", false, 0,
     "C:\\Tools\\UninstallFree.exe"},
    {"a quoted module path never closed, then Test", "\"C:\\Tools\\UninstallFree.exe Test", false, 0,
     "C:\\Tools\\UninstallFree.exe"},
    // Read by the run-time's rule, the quotes still group: the words of a quoted path that is not
    // the module's own (a short name, another copy) are not arguments.
    {"quoted path that is not the module's, with a Test folder", Quoted(kBlankExe), false, 0,
     "C:\\MYTEST~1\\UNINST~1.EXE"},
    {"quoted path that is not the module's, with a Test folder, then Test 12", Quoted(kBlankExe) + " Test 12", true, 12,
     "C:\\MYTEST~1\\UNINST~1.EXE"},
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
    {"quoted \"Test\"", kQuoted + " \"Test\"", true, 0},
    {"Test quoted in parts", kQuoted + " Te\"s\"t", true, 0},
    {"empty quotes before Test", kQuoted + " \"\"Test", true, 0},
    // The launcher's handle after the marker.
    {"copy's line with handle", kCopy + " Test 260", true, 260},
    {"handle after a tab", kCopy + " Test\t260", true, 260},
    {"handle after several blanks", kCopy + " Test   260", true, 260},
    {"handle followed by more", kCopy + " Test 260 /v", true, 260},
    {"largest 32-bit handle", kCopy + " Test 4294967295", true, 4294967295ull},
    {"leading zeros", kCopy + " Test 0260", true, 260},
    {"value past 32 bits", kCopy + " Test 4294967296", true, 0},
    {"value past 32 bits that wraps to a handle", kCopy + " Test 4294967556", true, 0},
    {"zero", kCopy + " Test 0", true, 0},
    {"negative", kCopy + " Test -260", true, 0},
    {"plus sign", kCopy + " Test +260", true, 0},
    {"hexadecimal", kCopy + " Test 0x104", true, 0},
    {"digits then letters", kCopy + " Test 260a", true, 0},
    {"quoted digits", kCopy + " Test \"260\"", true, 260},
    {"digits with a blank inside quotes", kCopy + " Test \"26 0\"", true, 0},
    {"number not right after the marker", kCopy + " Test /v 260", true, 0},
    {"number before the marker", kCopy + " 260 Test", true, 0},
    {"marker in the copy's folder too", "\"C:\\Test\\Del1A2B.tmp\" Test 260", true, 260},
};

TEST(Phase, DecidedFromTheRawCommandLine) {
    for (const PhaseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        HANDLE launcher = (HANDLE)(intptr_t)0x55;
        EXPECT_EQ(c.removal, FindRemovalMarker(c.commandLine, c.module, &launcher));
        EXPECT_EQ(c.launcher, (unsigned long long)(uintptr_t)launcher);
    }
}

TEST(Phase, NoCommandLineIsTheLaunchPhase) {
    HANDLE launcher = (HANDLE)(intptr_t)0x55;
    EXPECT_FALSE(FindRemovalMarker(nullptr, machine::WideOf(kExe).c_str(), &launcher));
    EXPECT_EQ(nullptr, launcher);
}

// The process runs exactly the phase its command line selects: the launch phase asks first and
// removes nothing when declined; the removal phase asks nothing and removes.
TEST(Phase, RunUninstallRunsThePhaseOfItsCommandLine) {
    for (const PhaseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        installation::LayOutFree();
        sim::SetProcess(c.commandLine, c.module, "C:\\users\\tester");
        MakeMainWindow();
        sim::AnswerBoxes({IDCANCEL});
        RunUninstall();
        std::vector<std::string> boxes = BoxTexts(sim::CurrentPid());
        ASSERT_EQ(1u, boxes.size());
        if (c.removal) {
            EXPECT_NE(kConfirmText, boxes[0]);
            EXPECT_GT(sim::CallCount("SHGetSpecialFolderPathW"), 0);
        } else {
            EXPECT_EQ(kConfirmText, boxes[0]);
            EXPECT_EQ(0, sim::CallCount("SHGetSpecialFolderPathW"));
        }
    }
}

// An own path with a letter the code page lacks: the wide command line holds it exactly, and the
// program's own part is told from the arguments by it.
TEST(Phase, OwnPathOutsideTheCodePageTellsItsOwnPart) {
    const std::string module = "C:\\My Test \xCF\x83\\UninstallFree.exe";  // UTF-8: a Greek sigma
    struct Row {
        std::string commandLine;
        bool removal;
    };
    for (const Row& r : {Row{module, false}, Row{module + " /v", false}, Row{module + " Test 12", true}}) {
        SCOPED_TRACE(r.commandLine);
        installation::LayOutFree();
        sim::SetProcess(r.commandLine, module, "C:\\users\\tester");
        MakeMainWindow();
        sim::AnswerBoxes({IDCANCEL});
        RunUninstall();
        std::vector<std::string> boxes = BoxTexts(sim::CurrentPid());
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ(r.removal, kConfirmText != boxes[0]);
        EXPECT_EQ(r.removal, sim::CallCount("SHGetSpecialFolderPathW") > 0);
    }
}

}  // namespace

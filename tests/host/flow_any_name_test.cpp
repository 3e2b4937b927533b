// Every user and every name: a whole uninstall, launcher and child, where the temporary folder, the
// uninstaller's own folder or a known folder has a name outside the ANSI code page, or a letter
// that the code page would turn into a look-alike's ('\u03c3' as 's'). The product goes with the
// success box; the look-alike's files are never read, started or touched; nothing stays in TEMP.
#include <functional>
#include <string>
#include <vector>

#include "tests/host/flow_fixture.h"

namespace {

using namespace flow_fixture;
using installation::Folders;

const std::string kSigma = "\xCF\x83";  // UTF-8, as the machine holds names

struct NameCase {
    const char* name;
    Folders folders;
    std::string temp;                  // "" for the standard one
    std::string ownPath;               // the uninstaller the user starts; "" for the program folder's
    std::vector<std::string> planted;  // another program's files, which must stay as they are
};

Folders WithPrograms(const std::string& programs) {
    Folders f;
    f.programs = programs;
    return f;
}
Folders WithDesktop(const std::string& desktop) {
    Folders f;
    f.desktop = desktop;
    return f;
}

const std::vector<NameCase> kCases = {
    {"TEMP of a Cyrillic user name",
     Folders(),
     "C:\\users\\\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9\\Temp\\",
     "",
     {}},
    {"TEMP of a Chinese user name", Folders(), "C:\\users\\\xE6\x9D\x8E\xE6\x98\x8E\\Temp\\", "", {}},
    {"TEMP with a look-alike folder beside it holding a planted copy",
     Folders(),
     "C:\\users\\tester\\Temp " + kSigma + "\\",
     "",
     {"C:\\users\\tester\\Temp s\\Del4240.tmp", "C:\\users\\tester\\Temp s\\Del4241.tmp"}},
    {"started from a downloads folder outside the code page",
     Folders(),
     "",
     "C:\\users\\tester\\\xD0\x97\xD0\xB0\xD0\xB3\xD1\x80\xD1\x83\xD0\xB7\xD0\xBA\xD0\xB8\\UninstallFree.exe",
     {}},
    {"started from a folder with a look-alike program beside it",
     Folders(),
     "",
     "C:\\Tools\\Orlavex " + kSigma + "\\UninstallFree.exe",
     {"C:\\Tools\\Orlavex s\\UninstallFree.exe"}},
    {"Start menu in another script",
     WithPrograms("C:\\ProgramData\\Microsoft\\Windows\\\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xBD\xD0\xBE\xD0\xB5 "
                  "\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x8E\\Programs"),
     "",
     "",
     {}},
    {"all-users desktop renamed with a look-alike letter",
     WithDesktop("C:\\users\\Public\\Deskt\xC5\x8Dp"),
     "",
     "",
     {"C:\\users\\Public\\Desktop\\Orlavex Free Image Editor.lnk", "C:\\users\\Public\\Desktop\\the user's.txt"}},
};

TEST(AnyName, EveryUserUninstalls) {
    for (const NameCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Folders& f = c.folders;
        installation::LayOutFree(f);
        if (!c.temp.empty()) sim::SetTempFolder(c.temp);
        for (const std::string& path : c.planted) sim::AddFile(path, "MZ planted");
        const std::string own = c.ownPath.empty() ? f.Uninstaller() : c.ownPath;
        if (!c.ownPath.empty()) sim::AddFile(own, sim::FileContent(f.Uninstaller()));
        sim::SetProcess(Quoted(own), own, own.substr(0, own.rfind('\\')));
        MakeMainWindow();
        sim::ClearCalls();
        sim::AnswerBoxes({IDOK});

        RunUninstall();

        ASSERT_NE(0, ChildPid());
        const sim::ProcessRecord child = sim::ProcessOf(ChildPid());
        const std::string temp = c.temp.empty() ? std::string(sim::kTempFolder) : c.temp;
        EXPECT_EQ(temp, child.modulePath.substr(0, temp.size())) << "the copy is in the real TEMP";
        EXPECT_EQ(sim::FileContent(own), sim::FileContent(child.modulePath)) << "the copy is our own image";
        sim::EndProcess(1);
        sim::RunAs(child.pid, [&] {
            MakeMainWindow();
            RunUninstall();
        });

        EXPECT_EQ(std::vector<std::string>{kSuccessText}, BoxTexts(child.pid));
        for (const std::string& path : {f.DesktopShortcut(), f.ProgramsShortcut(), f.MenuMaker(), f.FilesMaker()})
            EXPECT_FALSE(sim::Exists(path)) << path;
        for (const std::string& path : c.planted) EXPECT_EQ("MZ planted", sim::FileContent(path)) << path;
        for (const sim::Start& start : sim::Starts()) EXPECT_EQ(child.modulePath, start.applicationName);
        EXPECT_TRUE(TempCopies(temp).empty()) << "a copy stayed in TEMP";
    }
}

}  // namespace

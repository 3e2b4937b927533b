// The shell's list of a program folder's entries (all but the uninstaller, which goes last), when
// their paths pass what one list can hold (32,768 characters, both terminators counted), and exactly
// at that size: each list fits its buffer, and every entry goes.
#include <string>
#include <vector>

#include "tests/host/app_fixture.h"
#include "tests/host/flow_fixture.h"
#include "tests/host/installation.h"

namespace {

using installation::Folders;
const Folders kFolders;

// What the longest path the system takes holds, with its terminator: the list's buffer.
const size_t kListChars = 32768;

// The characters a list takes: each entry with its terminator, and the list's own.
size_t ListChars(const sim::ShellRequest& request) {
    size_t chars = 1;
    for (const std::string& entry : request.from) chars += entry.size() + 1;
    return chars;
}

// Subfolders of the program folder added to the installation's own entries, so that the list of
// all of them but the uninstaller takes total characters.
void AddSubfoldersUpTo(size_t total) {
    size_t chars = 1;
    for (const std::string& path : sim::Tree(kFolders.ProgramFolder()))
        if (path.rfind('\\') == kFolders.ProgramFolder().size() && path != kFolders.Uninstaller())
            chars += path.size() + 1;
    const size_t fixed = kFolders.ProgramFolder().size() + 2;  // the separator and the terminator
    const size_t usual = 200;
    for (int n = 0; chars < total; ++n) {
        std::string name = "set" + std::to_string(1000 + n);
        size_t left = total - chars - fixed;
        // The last one (or two) take what is left, within a name's limit.
        size_t length = left <= 255 ? left : left - usual < fixed + 10 ? left / 2 : usual;
        name.resize(length, 'x');
        sim::AddFolder(kFolders.ProgramFolder() + "\\" + name);
        chars += fixed + length;
    }
    ASSERT_EQ(total, chars);
}

TEST(RemovalLongLists, EntriesPastOneListEachListFits) {
    for (size_t total : {kListChars, kListChars + 1, 3 * kListChars}) {
        SCOPED_TRACE("the entries' list takes " + std::to_string(total) + " characters");
        installation::LayOutFree();
        AddSubfoldersUpTo(total);
        app_fixture::StartProgram(program::Phase::Removal);
        EXPECT_EQ(0, app_fixture::RunWinMain());
        EXPECT_EQ(std::vector<std::string>{product::kSuccessText}, flow_fixture::BoxTexts(sim::CurrentPid()));
        size_t listed = 0;
        for (const sim::ShellRequest& request : sim::ShellRequests()) {
            EXPECT_LE(ListChars(request), kListChars) << "a list past its buffer";
            for (const std::string& entry : request.from)
                if (entry.compare(0, kFolders.ProgramFolder().size() + 1, kFolders.ProgramFolder() + "\\") == 0)
                    listed += entry.size() + 1;
        }
        EXPECT_EQ(total - 1, listed) << "every entry but the uninstaller is in a list once";
        EXPECT_FALSE(sim::Exists(kFolders.ProgramFolder()));
        EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, installation::kEntryKey));
    }
}

}  // namespace

// The simulated links, under both rule sets: what the product's link handling relies on, so that a
// wrongly modelled rule fails here and not as a product test that passes for the wrong reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/sim/sim.h"

namespace {

const char kFolderLink[] = "C:\\App\\Brushes";
const char kFileLink[] = "C:\\App\\notes.txt";
const char kFolderTarget[] = "C:\\Docs\\Brushes";
const char kFileTarget[] = "C:\\Docs\\notes.txt";

void LayOut(sim::LinkRules rules) {
    sim::Reset();
    sim::SetLinkRules(rules);
    sim::AddFile("C:\\App\\app.exe");
    sim::AddFile(std::string(kFolderTarget) + "\\round.brush", "user's");
    sim::AddFile(kFileTarget, "user's");
    sim::AddFolderLink(kFolderLink, kFolderTarget);
    sim::AddFileLink(kFileLink, kFileTarget);
}

DWORD SearchedAttributes(const char* pattern, const std::string& name) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    DWORD found = INVALID_FILE_ATTRIBUTES;
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        if (name == data.cFileName) found = data.dwFileAttributes;
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return found;
}

int ShellDelete(const char* list) {
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = list;
    op.fFlags = FOF_NOCONFIRMATION | FOF_SIMPLEPROGRESS | FOF_NOERRORUI;
    return SHFileOperationA(&op);
}

struct Row {
    const char* name;
    sim::LinkRules rules;
    std::function<long long()> call;
    long long result;
    DWORD lastError;  // checked when the call fails
    bool folderLinkStays, folderTargetStays, fileLinkStays, fileTargetStays;
};

using R = sim::LinkRules;
const long long kFolderLinkAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;  // 0x410
const long long kFileLinkAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT;      // 0x420
const long long kFail = 0;

// Where the facts table (tests/tables/facts_table.cpp) already holds the simulation to a link's
// attributes, RemoveDirectoryW and DeleteFileA under a rule set, that case is not repeated here.
TEST(SimulatedLinks, AsEachPlatformTreatsThem) {
    auto attributes = [](const char* path) { return [path] { return (long long)GetFileAttributesA(path); }; };
    auto searched = [](const char* name) {
        return [name] { return (long long)SearchedAttributes("C:\\App\\*.*", name); };
    };
    auto deleteFile = [](const char* path) { return [path] { return (long long)DeleteFileA(path); }; };
    const Row rows[] = {
        {"folder link attributes", R::Wine, attributes(kFolderLink), kFolderLinkAttributes, 0, true, true, true, true},
        {"folder link in a search", R::Windows, searched("Brushes"), kFolderLinkAttributes, 0, true, true, true, true},
        {"file link in a search", R::Windows, searched("notes.txt"), kFileLinkAttributes, 0, true, true, true, true},
        {"file link in a search: not marked", R::Wine, searched("notes.txt"), FILE_ATTRIBUTE_ARCHIVE, 0, true, true,
         true, true},
        {"DeleteFileA on a folder link", R::Wine, deleteFile(kFolderLink), kFail, ERROR_ACCESS_DENIED, true, true, true,
         true},
        {"the shell deletes through a folder link", R::Windows, [] { return (long long)ShellDelete("C:\\App\0"); }, 0,
         0, false, true, false, true},
        // Wine takes the target folder too and keeps the link, which is then seen no more.
        {"the shell deletes through a folder link and its target; the links stay", R::Wine,
         [] { return (long long)ShellDelete("C:\\App\0"); }, ERROR_DIR_NOT_EMPTY, 0, true, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.rules == R::Wine ? " (Wine)" : " (Windows)"));
        LayOut(row.rules);
        SetLastError(0);
        EXPECT_EQ(row.result, row.call());
        if (row.result == kFail) {
            EXPECT_EQ(row.lastError, GetLastError());
        }
        EXPECT_EQ(row.folderLinkStays, sim::Exists(kFolderLink));
        EXPECT_EQ(row.folderTargetStays, sim::IsFolder(kFolderTarget));
        EXPECT_EQ(row.fileLinkStays, sim::Exists(kFileLink));
        EXPECT_EQ(row.fileTargetStays, sim::Exists(kFileTarget));
        // Nothing the product could reach through a link stays once a shell delete has gone through it.
        if (std::string(row.name).find("shell") != std::string::npos) {
            EXPECT_FALSE(sim::Exists(std::string(kFolderTarget) + "\\round.brush"));
        } else {
            EXPECT_TRUE(sim::Exists(std::string(kFolderTarget) + "\\round.brush"));
        }
    }
}

TEST(SimulatedLinks, PathsThroughAFolderLinkReachItsTarget) {
    LayOut(R::Windows);
    EXPECT_EQ((DWORD)FILE_ATTRIBUTE_ARCHIVE, GetFileAttributesA("C:\\App\\Brushes\\round.brush"));
    EXPECT_EQ(FILE_ATTRIBUTE_ARCHIVE, SearchedAttributes("C:\\App\\Brushes\\*.*", "round.brush"));
    EXPECT_TRUE(DeleteFileA("C:\\App\\Brushes\\round.brush"));
    EXPECT_FALSE(sim::Exists(std::string(kFolderTarget) + "\\round.brush"));
    EXPECT_TRUE(sim::IsLink(kFolderLink));
}

}  // namespace

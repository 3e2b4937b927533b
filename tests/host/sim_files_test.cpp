// Rules of the simulated files that the product's guards rely on and that are easy to model
// wrongly: read-only files, a cancelled shell delete, names no file may have, a missing TEMP.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim.h"
#include "tests/tables/wide.h"

namespace {

int ShellDelete(const char* list, BOOL* aborted = nullptr) {
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = list;
    op.fFlags = FOF_NOCONFIRMATION | FOF_SIMPLEPROGRESS | FOF_NOERRORUI;
    int result = SHFileOperationA(&op);
    if (aborted) *aborted = op.fAnyOperationsAborted;
    return result;
}

// That DeleteFileA refuses a read-only file, and that the shell's delete does not, are rows of the
// facts table (tests/tables/facts_table.cpp); here: clearing the attribute lifts the refusal.
TEST(SimulatedFiles, ReadOnlyFileStaysForDeleteFileUntilCleared) {
    sim::Reset();
    sim::AddFile("C:\\a\\ro.lnk");
    sim::SetAttributes("C:\\a\\ro.lnk", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(SetFileAttributesA("C:\\a\\ro.lnk", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ((DWORD)FILE_ATTRIBUTE_NORMAL, GetFileAttributesA("C:\\a\\ro.lnk"));
    EXPECT_TRUE(DeleteFileA("C:\\a\\ro.lnk"));
}

// Taking the delete mark back works on a handle that set it, and does nothing to one opened
// delete-on-close.
TEST(SimulatedFiles, DeleteOnCloseIsNotTakenBackByADisposition) {
    for (bool openedDeleteOnClose : {false, true}) {
        SCOPED_TRACE(openedDeleteOnClose);
        sim::Reset();
        sim::AddFile("C:\\a\\f.txt");
        HANDLE file = CreateFileW(L"C:\\a\\f.txt", GENERIC_READ | DELETE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                  openedDeleteOnClose ? FILE_FLAG_DELETE_ON_CLOSE : 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        FILE_DISPOSITION_INFO disposition;
        disposition.DeleteFile = TRUE;
        EXPECT_TRUE(SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition));
        disposition.DeleteFile = FALSE;
        EXPECT_TRUE(SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition));
        CloseHandle(file);
        EXPECT_EQ(!openedDeleteOnClose, sim::Exists("C:\\a\\f.txt"));
    }
}

TEST(SimulatedFiles, CancelledShellDeleteReturnsCancelledAndLeavesTheRest) {
    sim::Reset();
    sim::AddFile("C:\\a\\1.txt");
    sim::AddFile("C:\\a\\2.txt");
    sim::AddFile("C:\\a\\3.txt");
    sim::AbortShellDeleteAfter(2);
    BOOL aborted = FALSE;
    EXPECT_EQ(ERROR_CANCELLED, ShellDelete("C:\\a\0", &aborted));
    EXPECT_EQ(TRUE, aborted);
    EXPECT_EQ(TRUE, sim::ShellRequests().back().anyAbortedReturned);
    EXPECT_FALSE(sim::Exists("C:\\a\\1.txt"));
    EXPECT_FALSE(sim::Exists("C:\\a\\2.txt"));
    EXPECT_TRUE(sim::Exists("C:\\a\\3.txt"));
    // Only the next delete is cancelled.
    EXPECT_EQ(0, ShellDelete("C:\\a\0", &aborted));
    EXPECT_EQ(FALSE, aborted);
    EXPECT_FALSE(sim::Exists("C:\\a"));
}

TEST(SimulatedFiles, RemoveDirectoryOnlyEmptyFolders) {
    sim::Reset();
    sim::AddFile("C:\\a\\b\\x.txt");
    struct Row {
        const char* path;
        BOOL result;
        DWORD lastError;
    };
    const Row rows[] = {
        {"C:\\a", FALSE, ERROR_DIR_NOT_EMPTY},     {"C:\\a\\b\\x.txt", FALSE, ERROR_DIRECTORY},
        {"C:\\a\\c", FALSE, ERROR_FILE_NOT_FOUND}, {"C:\\a\\c\\d", FALSE, ERROR_PATH_NOT_FOUND},
        {"C:\\a\\*", FALSE, ERROR_INVALID_NAME},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(row.result, RemoveDirectoryW(machine::WideOf(row.path).c_str()));
        EXPECT_EQ(row.lastError, GetLastError());
    }
    ASSERT_TRUE(DeleteFileA("C:\\a\\b\\x.txt"));
    EXPECT_TRUE(RemoveDirectoryW(L"C:\\a\\b"));
    EXPECT_FALSE(sim::Exists("C:\\a\\b"));
}

TEST(SimulatedFiles, NamesWithWildcardsAreNeverMade) {
    sim::Reset();
    sim::AddFile("C:\\a\\x.exe");
    EXPECT_FALSE(CopyFileA("C:\\a\\x.exe", "C:\\a\\y*.exe", FALSE));
    EXPECT_EQ((DWORD)ERROR_INVALID_NAME, GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA("C:\\a\\?.tmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_EQ((DWORD)ERROR_INVALID_NAME, GetLastError());
}

}  // namespace

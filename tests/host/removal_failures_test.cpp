// A folder deletion counts as failed exactly when its folder is still there afterwards: a folder
// already gone is no failure, a folder left behind always is, whatever the last-error value says.
#include <string>
#include <vector>

#include "tests/host/installation.h"

namespace {

using namespace installation;

// Ways the last-error value can stand around the shell deletes.
struct LastError {
    const char* name;
    bool shellLeaves;  // the shell delete sets it after a failure...
    DWORD after;       // ...to this
    bool before;       // ERROR_INVALID_HANDLE is set just before the first folder deletion
};
const LastError kLastErrors[] = {
    {"last error untouched", false, 0, false},
    {"shell delete leaves 0", true, 0, false},
    {"shell delete leaves ERROR_INVALID_HANDLE", true, ERROR_INVALID_HANDLE, false},
    {"shell delete leaves ERROR_ACCESS_DENIED", true, ERROR_ACCESS_DENIED, false},
    {"ERROR_INVALID_HANDLE before the deletions", false, 0, true},
};

// The installation for a last-error case: every part of it.
Parts PartsFor(const LastError&) {
    return Parts();
}
void Arrange(const LastError& le) {
    if (le.shellLeaves) sim::SetShellDeleteLastError(le.after);
    if (le.before) sim::BeforeCall("SHFileOperationW", 1, [] { SetLastError(ERROR_INVALID_HANDLE); });
}
// The case was what it says: the shell's value after each failed delete.
void ExpectArranged(const LastError& le) {
    for (const sim::Call& call : sim::Calls()) {
        if (call.op == "SHFileOperationW" && call.result != 0 && le.shellLeaves) {
            EXPECT_EQ(le.after, call.lastError);
        }
    }
}

TEST(FolderDeletionFailures, ProductFoldersAlreadyGoneAreNoFailure) {
    struct Gone {
        const char* name;
        bool menuProduct, programFolder;
    };
    const Gone gones[] = {
        {"Start-menu folder gone", true, false},
        {"program folder gone", false, true},
        {"both product folders gone", true, true},
    };
    for (const Gone& g : gones) {
        for (const LastError& le : kLastErrors) {
            SCOPED_TRACE(std::string(g.name) + ", " + le.name);
            Folders f;
            Parts parts = PartsFor(le);
            parts.menuProduct = !g.menuProduct;
            parts.programFolder = !g.programFolder;
            std::vector<std::string> untouched = TreeWithoutProduct(f);
            LayOutFree(f, parts);
            Arrange(le);

            EXPECT_EQ(kRemoved, RemoveProduct());
            ExpectArranged(le);

            // A folder already gone is never handed to the shell; the emptied maker folders went
            // after the product folders.
            std::vector<std::string> trees;
            if (!g.menuProduct) trees.push_back(f.MenuProduct());
            if (!g.programFolder) trees.push_back(f.ProgramFolder());
            trees.push_back(f.MenuMaker());
            trees.push_back(f.FilesMaker());
            EXPECT_EQ(trees, DeletedTrees());
            EXPECT_EQ(untouched, sim::Tree());
            ExpectHandlesClosed();
        }
    }
}

// A file another program holds open without delete sharing stops the deletion of its folder.
TEST(FolderDeletionFailures, AFolderLeftBehindIsCountedAndNeverForgiven) {
    struct Case {
        const char* name;
        bool lockInMenu;         // else in the program folder
        bool programFolderGone;  // a later deletion then fails on a folder that is not there
    };
    const Case cases[] = {
        {"locked file in the program folder", false, false},
        {"locked file in the Start-menu folder", true, false},
        {"locked file in the Start-menu folder, program folder already gone", true, true},
    };
    for (const Case& c : cases) {
        for (const LastError& le : kLastErrors) {
            SCOPED_TRACE(std::string(c.name) + ", " + le.name);
            Folders f;
            Parts parts = PartsFor(le);
            parts.programFolder = !c.programFolderGone;
            LayOutFree(f, parts);
            std::string locked = c.lockInMenu ? f.MenuShortcut() : f.FreeExe();
            int hold = sim::HoldOpen(locked, false);
            Arrange(le);

            EXPECT_EQ(kFolderStays, RemoveProduct());
            ExpectArranged(le);

            EXPECT_TRUE(sim::Exists(locked));
            std::string keptMaker = c.lockInMenu ? f.MenuMaker() : f.FilesMaker();
            EXPECT_TRUE(sim::Exists(keptMaker)) << "it still holds the product's folder";
            // Every other step still ran.
            EXPECT_FALSE(sim::Exists(c.lockInMenu ? f.ProgramFolder() : f.MenuProduct()));
            EXPECT_FALSE(sim::Exists(c.lockInMenu ? f.FilesMaker() : f.MenuMaker()));
            EXPECT_FALSE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey));
            EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
            ExpectHandlesClosed();
            sim::Release(hold);
        }
    }
}

// Deletion is allowed, so the file goes once its holder lets go, but at the time of the deletion
// the folder is still there: the user is told.
TEST(FolderDeletionFailures, AFileHeldWithDeleteSharingStillCounts) {
    for (const LastError& le : kLastErrors) {
        SCOPED_TRACE(le.name);
        Folders f;
        LayOutFree(f, PartsFor(le));
        int hold = sim::HoldOpen(f.FreeExe(), true);
        Arrange(le);

        EXPECT_EQ(kFolderStays, RemoveProduct()) << "the program folder's failure, and nothing else";
        ExpectArranged(le);
        EXPECT_TRUE(sim::Exists(f.ProgramFolder()));
        EXPECT_TRUE(sim::Exists(f.FilesMaker()));
        EXPECT_FALSE(sim::Exists(f.MenuMaker()));
        ExpectHandlesClosed();

        sim::Release(hold);
        EXPECT_FALSE(sim::Exists(f.FreeExe())) << "goes when its holder lets go";
    }
}

// The shell delete leaves the Start-menu folder, and the look at it afterwards is refused: a folder
// that cannot be seen to be gone counts as still there, whatever the shell delete returned.
TEST(FolderDeletionFailures, AFolderThatCannotBeLookedAtAfterwardsCountsAsThere) {
    struct Case {
        const char* name;
        long long shellResult;  // what the shell delete returns, having deleted nothing
        DWORD lookFails;        // the last-error value of the refused look
    };
    const Case cases[] = {
        {"the shell delete says 0, the look is refused", 0, ERROR_ACCESS_DENIED},
        {"the shell delete fails, the look is refused", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {"the shell delete says 0, the look fails with last error 0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Which look follows the first shell delete, counted on a run without faults.
        Folders f;
        LayOutFree(f);
        RemoveProduct();
        int nth = 0;
        bool afterShell = false;
        for (const sim::Call& call : sim::Calls()) {
            if (call.op == "SHFileOperationW") afterShell = true;
            if (call.op != "GetFileAttributesW") continue;
            ++nth;
            if (afterShell) break;
        }
        ASSERT_TRUE(afterShell);

        LayOutFree(f);
        sim::FailCall("SHFileOperationW", 1, c.shellResult, ERROR_INVALID_HANDLE);
        sim::FailCall("GetFileAttributesW", nth, (long long)INVALID_FILE_ATTRIBUTES, c.lookFails);

        EXPECT_EQ(kFolderStays, RemoveProduct());
        ASSERT_GE(sim::CallCount("GetFileAttributesW"), nth);
        EXPECT_EQ("\\\\?\\" + f.MenuProduct(), sim::CallsOf("GetFileAttributesW")[nth - 1].args[0]);
        EXPECT_TRUE(sim::Exists(f.MenuShortcut()));
        EXPECT_TRUE(sim::Exists(f.MenuMaker()));
        EXPECT_FALSE(sim::Exists(f.ProgramFolder()));
    }
}

// Two folders left behind are one reason told once.
TEST(FolderDeletionFailures, FailuresOfTwoFoldersAreCombined) {
    Folders f;
    LayOutFree(f);
    sim::HoldOpen(f.MenuShortcut(), false);
    // The program folder's deletion is refused and leaves it as it was.
    sim::FailCall("SHFileOperationW", 2, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE);

    EXPECT_EQ(kFolderStays, RemoveProduct());
    EXPECT_TRUE(sim::Exists(f.FreeExe()));
    EXPECT_TRUE(sim::Exists(f.MenuShortcut()));
}

}  // namespace

namespace {

using namespace installation;

// The user presses Cancel in the shell's progress window: the delete ends half-way and may say 0.
// The folder still there is what counts, and the user is told.
TEST(FolderDeletionFailures, ACancelledShellDeleteIsNoSuccess) {
    Folders f;
    LayOutFree(f);
    sim::AbortShellDeleteAfter(2);  // the Start-menu folder's delete, two entries in

    EXPECT_EQ(kFolderStays, RemoveProduct());

    ASSERT_FALSE(sim::ShellRequests().empty());
    EXPECT_TRUE(sim::ShellRequests()[0].anyAbortedReturned);
    EXPECT_TRUE(sim::Exists(f.MenuProduct()));
    EXPECT_TRUE(sim::Exists(f.MenuMaker()));
    EXPECT_FALSE(sim::Exists(f.ProgramFolder()));
}

}  // namespace

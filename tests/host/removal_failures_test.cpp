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

// The installation for a last-error case: for "before", the programs-folder shortcut is missing,
// and its deletion, the last step before the folder deletions, leaves ERROR_INVALID_HANDLE.
Parts PartsFor(const LastError& le) {
    Parts parts;
    parts.programsShortcut = !le.before;
    return parts;
}
void Arrange(const LastError& le) {
    if (le.shellLeaves) sim::SetShellDeleteLastError(le.after);
    if (le.before) sim::FailCall("DeleteFileW", 2, FALSE, ERROR_INVALID_HANDLE);
}
// The case was what it says: ERROR_INVALID_HANDLE left by the shortcut deletion ahead of the
// folder deletions, and the shell's value after each failed one.
void ExpectArranged(const LastError& le) {
    const std::vector<sim::Call>& calls = sim::Calls();
    if (le.before) {
        std::vector<sim::Call> deletes = sim::CallsOf("DeleteFileW");
        ASSERT_GE(deletes.size(), 2u);
        EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, deletes[1].lastError);
    }
    for (const sim::Call& call : calls) {
        if (call.op == "SHFileOperationA" && call.result != 0 && le.shellLeaves) {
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

            EXPECT_EQ(0, RemoveProduct());
            ExpectArranged(le);

            // The deletions were attempted, and the emptied maker folders went after them.
            const std::vector<std::string> trees = {f.MenuProduct(), f.ProgramFolder(), f.MenuMaker(), f.FilesMaker()};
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

            EXPECT_EQ(ERROR_SHARING_VIOLATION, RemoveProduct());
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

        int outcome = RemoveProduct();
        ExpectArranged(le);

        std::vector<sim::Call> deletes = sim::CallsOf("SHFileOperationA");
        ASSERT_GE(deletes.size(), 2u);
        EXPECT_NE(0, deletes[1].result);
        EXPECT_EQ(deletes[1].result, outcome) << "the program folder's failure, and nothing else";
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
        int outcome;
    };
    const Case cases[] = {
        {"the shell delete says 0, the look is refused", 0, ERROR_ACCESS_DENIED, ERROR_CANCELLED},
        {"the shell delete fails, the look is refused", ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {"the shell delete says 0, the look fails with last error 0", 0, 0, ERROR_CANCELLED},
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
            if (call.op == "SHFileOperationA") afterShell = true;
            if (call.op != "GetFileAttributesW") continue;
            ++nth;
            if (afterShell) break;
        }
        ASSERT_TRUE(afterShell);

        LayOutFree(f);
        sim::FailCall("SHFileOperationA", 1, c.shellResult, ERROR_INVALID_HANDLE);
        sim::FailCall("GetFileAttributesW", nth, (long long)INVALID_FILE_ATTRIBUTES, c.lookFails);

        EXPECT_EQ(c.outcome, RemoveProduct());
        ASSERT_GE(sim::CallCount("GetFileAttributesW"), nth);
        EXPECT_EQ("\\\\?\\" + f.MenuProduct(), sim::CallsOf("GetFileAttributesW")[nth - 1].args[0]);
        EXPECT_TRUE(sim::Exists(f.MenuShortcut()));
        EXPECT_TRUE(sim::Exists(f.MenuMaker()));
        EXPECT_FALSE(sim::Exists(f.ProgramFolder()));
    }
}

// Every folder left behind adds its failure code: the codes of two are OR-ed.
TEST(FolderDeletionFailures, FailuresOfTwoFoldersAreCombined) {
    Folders f;
    LayOutFree(f);
    sim::HoldOpen(f.MenuShortcut(), false);
    // The program folder's deletion is refused and leaves it as it was.
    sim::FailCall("SHFileOperationA", 2, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE);

    EXPECT_EQ(ERROR_SHARING_VIOLATION | ERROR_ACCESS_DENIED, RemoveProduct());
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

    EXPECT_EQ(ERROR_CANCELLED, RemoveProduct());

    ASSERT_FALSE(sim::ShellRequests().empty());
    EXPECT_TRUE(sim::ShellRequests()[0].anyAbortedReturned);
    EXPECT_TRUE(sim::Exists(f.MenuProduct()));
    EXPECT_TRUE(sim::Exists(f.MenuMaker()));
    EXPECT_FALSE(sim::Exists(f.ProgramFolder()));
}

}  // namespace

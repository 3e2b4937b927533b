// A folder deletion counts as failed exactly when its folder is still there afterwards: a folder
// already gone is no failure, a folder left behind always is, whatever the last-error value says.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/sim/sim_process.h"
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

            // A folder already gone is never handed to the shell; each emptied maker folder went,
            // the Start-menu one first and the program-files one last.
            for (const std::string& tree : DeletedTrees()) {
                EXPECT_FALSE(g.menuProduct && tree.compare(0, f.MenuProduct().size(), f.MenuProduct()) == 0) << tree;
                EXPECT_FALSE(g.programFolder && tree.compare(0, f.ProgramFolder().size(), f.ProgramFolder()) == 0)
                    << tree;
            }
            const std::vector<std::string> folders = RemovedFolders();
            ASSERT_GE(folders.size(), 2u);
            EXPECT_EQ(f.MenuMaker(), folders.front());
            EXPECT_EQ(f.FilesMaker(), folders.back());
            EXPECT_EQ(untouched, sim::Tree());
            ExpectHandlesClosed();
        }
    }
}

// What another program holds so that it cannot be deleted now (opened without delete sharing, or
// the process's current folder, or a program running from it) keeps the whole product as it was:
// every file, shortcut, key and the entry, so that the error box's "try again" works. Once the
// holder lets go, the removal started again from the entry goes through.
TEST(FolderDeletionFailures, SomethingInUseKeepsTheWholeProduct) {
    enum class Holder { OpenFile, CurrentFolder, RunningProgram };
    struct Case {
        const char* name;
        std::string (*held)(const Folders& f);
        Holder holder;
    };
    const Case cases[] = {
        {"the editor's file held in the program folder", [](const Folders& f) { return f.FreeExe(); },
         Holder::OpenFile},
        {"a shortcut held in the Start-menu folder", [](const Folders& f) { return f.MenuShortcut(); },
         Holder::OpenFile},
        {"the desktop shortcut held", [](const Folders& f) { return f.DesktopShortcut(); }, Holder::OpenFile},
        {"a command prompt in the program folder's Help", [](const Folders& f) { return f.ProgramFolder() + "\\Help"; },
         Holder::CurrentFolder},
        {"the editor running", [](const Folders& f) { return f.FreeExe(); }, Holder::RunningProgram},
        // Emptied by the removal, so to go with it.
        {"a command prompt in the Start-menu maker folder", [](const Folders& f) { return f.MenuMaker(); },
         Holder::CurrentFolder},
        {"a command prompt in the program-files maker folder", [](const Folders& f) { return f.FilesMaker(); },
         Holder::CurrentFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders f;
        LayOutFree(f);
        sim::AddFile("C:\\users\\tester\\program.exe", "MZ");
        const std::string held = c.held(f);
        const std::vector<std::string> before = sim::Tree();
        int hold = 0;
        int holder = 0;
        if (c.holder != Holder::OpenFile) {
            // Another process, still running: the program, or one whose current folder it is.
            STARTUPINFOA si{};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi{};
            const bool inFolder = c.holder == Holder::CurrentFolder;
            std::string line = "\"" + (inFolder ? std::string("C:\\users\\tester\\program.exe") : held) + "\"";
            ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                       inFolder ? held.c_str() : "C:\\users\\tester", &si, &pi));
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
            holder = (int)pi.dwProcessId;
        } else {
            hold = sim::HoldOpen(held, false);
        }
        sim::ClearCalls();

        EXPECT_EQ(kInUse, RemoveProduct());

        EXPECT_EQ(before, sim::Tree()) << "something of the product was deleted";
        EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey));
        EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
        EXPECT_EQ(0, sim::CallCount("SHFileOperationW") + sim::CallCount("DeleteFileW"));
        ExpectHandlesClosed();

        if (holder)
            sim::EndProcess(holder);
        else
            sim::Release(hold);
        EXPECT_EQ(kRemoved, RemoveProduct()) << "the second try";
        EXPECT_FALSE(sim::Exists(f.ProgramFolder()));
        EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    }
}

// A holder that allows deletion cannot be told in advance: the file goes once its holder lets go,
// but at the time of the deletion its folder is still there. The user is told, and the way back
// (the uninstaller and the entry) stays.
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
        EXPECT_TRUE(sim::Exists(f.Uninstaller()));
        EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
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
        // The first failure ends the removal: the program folder is whole.
        EXPECT_TRUE(sim::Exists(f.FreeExe()));
        EXPECT_TRUE(sim::Exists(f.Uninstaller()));
        EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    }
}

// Two folders left behind are one reason told once.
TEST(FolderDeletionFailures, FailuresOfTwoFoldersAreCombined) {
    Folders f;
    LayOutFree(f);
    // Every shell delete is refused and leaves its folder as it was.
    sim::FailCall("SHFileOperationW", 0, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE);

    EXPECT_EQ(kFolderStays, RemoveProduct());
    EXPECT_TRUE(sim::Exists(f.ProgramFolder() + "\\Help"));
    EXPECT_TRUE(sim::Exists(f.MenuShortcut()));
}

}  // namespace

namespace {

using namespace installation;

// The user presses Cancel in the shell's progress window: the delete ends half-way, returns
// ERROR_CANCELLED and tells the abort (a success code may come with it, which is no success either).
// It is the first failure: nothing after it in the order goes, no second request is made, and the
// way back stays.
TEST(FolderDeletionFailures, ACancelInTheProgressWindowEndsTheRemoval) {
    for (bool saysZero : {false, true}) {
        SCOPED_TRACE(saysZero ? "the shell says 0" : "the shell says ERROR_CANCELLED");
        Folders f;
        LayOutFree(f);
        const std::vector<std::string> programFolder = sim::Tree(f.ProgramFolder());
        sim::AbortShellDeleteAfter(2);  // the Start-menu folder's delete, two entries in
        if (saysZero) sim::FailCall("SHFileOperationW", 1, 0, 0);

        RemovalOutcome outcome = RemoveProduct();

        if (!saysZero) {
            EXPECT_EQ(kFolderStays, outcome);
            ASSERT_EQ(1u, sim::ShellRequests().size()) << "no second request after a cancel";
            EXPECT_TRUE(sim::ShellRequests()[0].anyAbortedReturned);
        }
        EXPECT_NE(kRemoved, outcome);
        EXPECT_TRUE(sim::Exists(f.MenuProduct()));
        EXPECT_TRUE(sim::Exists(f.MenuMaker()));
        EXPECT_EQ(programFolder, sim::Tree(f.ProgramFolder())) << "the program folder is whole";
        EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey));
        EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
        ExpectHandlesClosed();
    }
}

// Once deleting has begun, the first deletion that fails ends the removal, whichever step it is:
// no deletion is asked for after it, and the uninstaller and the entry stay. A desktop shortcut
// that cannot go (immutable), the first step, leaves the product whole.
TEST(FolderDeletionFailures, TheFirstFailingDeletionEndsTheRemovalAtEveryStep) {
    // The deletions of a run without faults, each named by its call and its place among that call's.
    struct Step {
        std::string op;
        int nth;
        std::string what;
    };
    std::vector<Step> steps;
    {
        Folders f;
        LayOutFree(f);
        ASSERT_EQ(kRemoved, RemoveProduct());
        std::map<std::string, int> seen;
        for (const sim::Call& call : sim::Calls())
            if (call.op == "DeleteFileW" || call.op == "SHFileOperationW" || call.op == "RemoveDirectoryW")
                steps.push_back(
                    {call.op, ++seen[call.op], call.op == "SHFileOperationW" ? call.args[2] : call.args[0]});
    }
    ASSERT_GE(steps.size(), 5u);
    bool uninstallerGone = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.op + " #" + std::to_string(step.nth) + " " + step.what);
        Folders f;
        LayOutFree(f);
        // Refused, and nothing of it deleted (the shell's result, or FALSE).
        sim::FailCall(step.op, step.nth, step.op == "SHFileOperationW" ? ERROR_ACCESS_DENIED : FALSE,
                      ERROR_ACCESS_DENIED);
        const bool first = &step == &steps[0];
        const std::vector<std::string> before = sim::Tree();

        EXPECT_NE(kRemoved, RemoveProduct());

        size_t failedAt = 0, count = 0;
        const std::vector<sim::Call> calls = sim::Calls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].op == step.op && ++count == (size_t)step.nth) failedAt = i;
        ASSERT_NE(0u, failedAt);
        for (size_t i = failedAt + 1; i < calls.size(); ++i) {
            const std::string& op = calls[i].op;
            EXPECT_FALSE(op == "DeleteFileW" || op == "SHFileOperationW" || op == "RemoveDirectoryW" ||
                         op == "SHDeleteKeyW")
                << op << " after the failure";
        }
        // Up to the uninstaller's own deletion the way back stays; after it (its folder, the maker's)
        // the entry has gone with it.
        if (!uninstallerGone) {
            EXPECT_TRUE(sim::Exists(f.Uninstaller()));
        }
        if (step.op == "DeleteFileW" && step.what == "\\\\?\\" + f.Uninstaller()) uninstallerGone = true;
        EXPECT_EQ(sim::Exists(f.Uninstaller()), sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey))
            << "the entry and the uninstaller it names stay or go together";
        if (first) {
            EXPECT_EQ(before, sim::Tree()) << "the first step failing leaves the product whole";
        }
        ExpectHandlesClosed();
    }
}

}  // namespace

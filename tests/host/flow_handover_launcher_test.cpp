// The hand-over to a temporary copy: the calls and what they are given, what the child gets,
// the two guards, and temporary folders with blanks, the marker, or the longest path.
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/flow_fixture.h"

namespace {

using namespace flow_fixture;
using installation::Folders;

const Folders kFolders;
const std::string kTemp = sim::kTempFolder;  // with its trailing backslash
const std::string kTempNoSlash = kTemp.substr(0, kTemp.size() - 1);

// The launcher, confirmed, hands over.
void HandOver() {
    LayOutLauncher();
    HandOverFromProgramFolder();
}

TEST(HandoverLauncher, CallsInOrderWithTheirArguments) {
    HandOver();
    ASSERT_EQ(1u, TempCopies().size());
    const std::string copy = TempCopies()[0];
    const int child = ChildPid();
    ASSERT_NE(0, child);
    const std::vector<sim::Call> opens = sim::CallsOf("CreateFileW");
    ASSERT_EQ(6u, opens.size());
    HANDLE self = ProcessHandle(child, 1);  // what the child inherited
    HANDLE childProcess = ProcessHandle(1, child);
    HANDLE childThread = ProcessHandle(1, child, "Thread");
    ASSERT_NE(nullptr, self);
    const std::map<std::string, std::string> names = {{std::to_string(opens[0].result), "module"},
                                                      {std::to_string(opens[1].result), "created"},
                                                      {std::to_string(opens[2].result), "entry"},
                                                      {std::to_string(opens[3].result), "hold"},
                                                      {std::to_string(opens[4].result), "named"},
                                                      {std::to_string(opens[5].result), "image"},
                                                      {Value(self), "self"},
                                                      {Value(childProcess), "child"},
                                                      {Value(childThread), "thread"},
                                                      {Value(GetCurrentProcess()), "GetCurrentProcess()"}};
    const std::string byItsAttributes =
        ", FILE_READ_ATTRIBUTES, FILE_SHARE_READ|FILE_SHARE_WRITE|FILE_SHARE_DELETE, NULL, OPEN_EXISTING, 0, NULL)";

    const std::vector<std::string> expected = {
        "GetTempPathW(" + std::to_string(kPathBufferSize) + ", buffer)",
        // nobody writes it meanwhile
        "CreateFileW(" + kFolders.Uninstaller() + ", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL)",
        "ReadFile(module, buffer, 1048576, &count, NULL)",
        "CloseHandle(module)",
        "CreateFileW(" + copy + ", GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL)",
        "GetFileInformationByHandle(created, &information)",
        "WriteFile(created, buffer, " + std::to_string(kFolders.Uninstaller().size()) + ", &count, NULL)",
        "CloseHandle(created)",
        // the entry at the name, as itself, is the file made, before anything deletes it on close
        "CreateFileW(" + copy +
            ", FILE_READ_ATTRIBUTES, FILE_SHARE_READ|FILE_SHARE_WRITE|FILE_SHARE_DELETE, NULL, OPEN_EXISTING, "
            "FILE_FLAG_OPEN_REPARSE_POINT, NULL)",
        "GetFileInformationByHandle(entry, &information)",
        "CloseHandle(entry)",
        "CreateFileW(" + copy +
            ", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, "
            "FILE_FLAG_DELETE_ON_CLOSE|FILE_FLAG_OPEN_REPARSE_POINT, NULL)",
        "GetFileInformationByHandle(hold, &information)",
        "ReadFile(hold, buffer, 1048576, &count, NULL)",
        // where the held file is, with no link on the way (FILE_NAME_NORMALIZED | VOLUME_NAME_DOS),
        // and what that path names now
        "GetFinalPathNameByHandleW(hold, buffer, " + std::to_string(kPathBufferSize) + ", 0)",
        "CreateFileW(" + copy + byItsAttributes,
        "GetFileInformationByHandle(named, &information)",
        "CloseHandle(named)",
        // this process, for the child to wait for and check, inheritable
        "DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &handle, "
        "SYNCHRONIZE|PROCESS_QUERY_LIMITED_INFORMATION, 1, 0)",
        "CreateProcessW(" + copy + ", " + Quoted(copy) + " Test " + Value(self) +
            ", NULL, NULL, 1, CREATE_SUSPENDED, NULL, " + kTemp + ", &startup, &process)",
        // the started image, before anything of it runs (the Win32 form of its path)
        "QueryFullProcessImageNameW(child, 0, buffer, &size)",
        "CreateFileW(" + copy + byItsAttributes,
        "GetFileInformationByHandle(image, &information)",
        "CloseHandle(image)",
        "ResumeThread(thread)",
        "WaitForInputIdle(child, 1000)",
        // not ended already, before its first box
        "WaitForSingleObject(child, 0)",
        "CloseHandle(self)",
        "CloseHandle(hold)",
    };
    EXPECT_EQ(expected, Trace({"GetModuleFileNameW", "GetTempPathW", "CreateFileW", "ReadFile", "WriteFile",
                               "GetFileInformationByHandle", "GetFinalPathNameByHandleW", "DuplicateHandle",
                               "CreateProcessW", "QueryFullProcessImageNameW", "ResumeThread", "TerminateProcess",
                               "WaitForSingleObject", "WaitForInputIdle", "CloseHandle", "DeleteFileW", "Sleep"},
                              1, names));
    EXPECT_EQ(0u, sim::Boxes().size());
}

TEST(HandoverLauncher, ChildRunsTheCopyWithTheMarkerAndTheLaunchersHandle) {
    HandOver();
    const std::string copy = TempCopies().at(0);
    const sim::Start start = sim::Starts().at(0);
    EXPECT_FALSE(start.applicationNameIsNull);
    EXPECT_EQ(copy, start.applicationName);
    STARTUPINFOW zeroed;
    std::memset(&zeroed, 0, sizeof zeroed);
    zeroed.cb = sizeof zeroed;
    EXPECT_EQ(0, std::memcmp(&zeroed, &start.startupInfo, sizeof zeroed));

    const sim::ProcessRecord child = sim::ProcessOf(ChildPid());
    EXPECT_TRUE(child.running);
    EXPECT_EQ(copy, child.modulePath);
    EXPECT_EQ(kTempNoSlash, child.currentFolder);
    EXPECT_EQ(sim::FileContent(installation::Folders().Uninstaller()), sim::FileContent(copy));

    // The child holds exactly one handle: the launcher's process, the value on its command line,
    // good for waiting on. The hold on its copy is not among them.
    const std::vector<sim::HandleRecord> inherited = sim::HandlesOf(child.pid);
    ASSERT_EQ(1u, inherited.size());
    EXPECT_EQ("Process", inherited[0].kind);
    EXPECT_EQ(1, inherited[0].targetPid);
    EXPECT_EQ((DWORD)(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION), inherited[0].access);
    HANDLE onLine = nullptr;
    EXPECT_TRUE(FindRemovalMarker(child.commandLine, child.modulePath, &onLine));
    EXPECT_EQ(inherited[0].value, onLine);

    // The launcher keeps only the child's process and thread handles, which go when it ends.
    std::vector<std::string> kept;
    for (const sim::HandleRecord& h : sim::HandlesOf(1)) kept.push_back(h.kind + " " + std::to_string(h.targetPid));
    EXPECT_EQ((std::vector<std::string>{"Process " + std::to_string(child.pid), "Thread " + std::to_string(child.pid)}),
              kept);
}

// Released by the launcher, the copy stays while the child runs from it and is gone once the
// child has ended, with nobody deleting it.
TEST(HandoverLauncher, CopyGoesWhenTheChildEnds) {
    HandOver();
    const std::string copy = TempCopies().at(0);
    sim::EndProcess(1);
    EXPECT_TRUE(sim::Exists(copy));
    sim::EndProcess(ChildPid());
    EXPECT_FALSE(sim::Exists(copy));
    EXPECT_EQ(0, sim::CallCount("DeleteFileW"));
}

// Whatever the idle wait reports, the launcher goes on: at once when the child became idle,
// after the time-out otherwise.
TEST(HandoverLauncher, IdleWaitResultIsNotLookedAt) {
    struct IdleCase {
        DWORD result;
        DWORD releasedAfter;
    };
    for (const IdleCase& c : {IdleCase{0, 0}, IdleCase{WAIT_TIMEOUT, 1000}}) {
        SCOPED_TRACE(c.result);
        LayOutLauncher();
        sim::SetInputIdleResult(c.result);
        const DWORD start = sim::Now();
        HandOverFromProgramFolder();
        const std::vector<sim::Call> closes = sim::CallsOf("CloseHandle");
        // our program file, the creating handle, the three checks by path, the child's handle on us,
        // the hold
        ASSERT_EQ(7u, closes.size());
        EXPECT_EQ(start + c.releasedAfter, closes.back().tick);
        EXPECT_EQ(1u, TempCopies().size());
    }
}

// The guards: no wait for a child that did not start, no INVALID_HANDLE_VALUE closed, and the
// copy gone once the launcher has ended: a failed start releases the hold, which deletes it; a
// hold that could not be taken (without a sharing violation: not retried) starts nothing and the
// copy is deleted through a handle checked to be on it.
TEST(HandoverLauncher, Guards) {
    struct GuardCase {
        const char* name;
        int nth;  // of CreateFileA, 0 for CreateProcessA
        long long result;
        DWORD error;
        size_t closes;
    };
    const GuardCase cases[] = {
        {"CreateProcessW fails", 0, FALSE, ERROR_FILE_NOT_FOUND, 6},  // module, created, entry, named, self, hold
        {"the hold is refused", 4, -1, ERROR_ACCESS_DENIED, 4},       // module, created, entry, the delete's
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutLauncher();
        const std::vector<std::string> installed = sim::Tree(kFolders.ProgramFolder());
        if (c.nth)
            sim::FailCall("CreateFileW", c.nth, c.result, c.error);
        else
            sim::FailCall("CreateProcessW", 1, c.result, c.error);
        EXPECT_FALSE(HandOverFromProgramFolder());
        EXPECT_EQ(0, ChildPid());
        EXPECT_EQ(0, sim::CallCount("WaitForInputIdle"));
        EXPECT_EQ(0, sim::CallCount("Sleep")) << "only a sharing violation is waited out";
        std::vector<std::string> closed;
        for (const sim::Call& call : sim::CallsOf("CloseHandle")) closed.push_back(call.args[0]);
        EXPECT_EQ(std::find(closed.begin(), closed.end(), "-1"), closed.end()) << "CloseHandle(INVALID_HANDLE_VALUE)";
        EXPECT_EQ(c.closes, closed.size());
        EXPECT_EQ(0u, sim::Boxes().size());
        sim::EndProcess(1);
        EXPECT_EQ(0u, TempCopies().size());
        EXPECT_EQ(installed, sim::Tree(kFolders.ProgramFolder()));
    }
}

// The child's command line holds the quoted copy path, so the copy is what starts and the marker
// is its own argument, whatever the temporary folder's path holds: blanks, the marker, or as many
// characters as a temporary name leaves room for (MAX_PATH-14, as Windows documents it; a longer
// one is refused, see the failures).
TEST(HandoverLauncher, AnyTemporaryFolder) {
    struct TempCase {
        const char* name;
        std::string folder;
        size_t copyLength;  // 0: whatever it is
    };
    const std::string padded = "C:\\" + std::string(MAX_PATH - 14 - 4, 'x') + "\\";  // 246 characters
    const TempCase cases[] = {
        {"blanks", "C:\\Documents and Settings\\tester\\Local Settings\\Temp\\", 0},
        {"the marker as a folder", "C:\\Test\\Temp\\", 0},
        {"the marker between blanks", "C:\\Work Test Area\\Temp\\", 0},
        {"longest folder a temporary name fits", padded, MAX_PATH - 3},
    };
    for (const TempCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutLauncher();
        sim::SetTempFolder(c.folder);
        HandOverFromProgramFolder();
        ASSERT_EQ(1u, TempCopies(c.folder).size());
        const std::string copy = TempCopies(c.folder)[0];
        if (c.copyLength) {
            EXPECT_EQ(c.copyLength, copy.size());
        }
        ASSERT_NE(0, ChildPid());
        const sim::ProcessRecord child = sim::ProcessOf(ChildPid());
        EXPECT_EQ(copy, child.modulePath);
        EXPECT_EQ(c.folder.substr(0, c.folder.size() - 1), child.currentFolder);
        const std::string self = Value(ProcessHandle(child.pid, 1));
        EXPECT_EQ(Quoted(copy) + " Test " + self, child.commandLine);
        HANDLE onLine = nullptr;
        EXPECT_TRUE(FindRemovalMarker(child.commandLine, child.modulePath, &onLine));
        EXPECT_EQ(self, Value(onLine));
    }
}

// The child's line is written whole or refused: a cut line would lose the handle or the marker.
// Each buffer is exactly the size given, so that a write past it is seen (the sanitize preset).
TEST(HandoverLauncher, ChildCommandLineFitsItsBufferOrIsRefused) {
    const std::string copy = "C:\\users\\tester\\Temp\\Del1A2B.tmp";
    const std::string withHandle = Quoted(copy) + " Test 260", bare = Quoted(copy) + " Test";
    struct SizeCase {
        const char* name;
        HANDLE launcher;
        const std::string& line;
        size_t size;
        bool fits;
    };
    const SizeCase cases[] = {
        {"exactly the buffer's size, with the handle", (HANDLE)260, withHandle, withHandle.size() + 1, true},
        {"one past the buffer's size, with the handle", (HANDLE)260, withHandle, withHandle.size(), false},
        {"only the handle's last digit past", (HANDLE)2600, withHandle, withHandle.size() + 1, false},
        {"exactly the buffer's size, without a handle", nullptr, bare, bare.size() + 1, true},
        {"one past the buffer's size, without a handle", nullptr, bare, bare.size(), false},
        {"the whole size of the hand-over's buffer", (HANDLE)260, withHandle, kPathBufferSize, true},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<WCHAR> buffer(c.size, 'x');
        EXPECT_EQ(c.fits,
                  ComposeChildCommandLine(buffer.data(), buffer.size(), machine::WideOf(copy).c_str(), c.launcher));
        if (c.fits) {
            EXPECT_EQ(c.line, machine::Utf8Of(buffer.data()));
        }
    }
    // A path that leaves room for nothing but itself and its quotes.
    const std::string longCopy = "C:\\" + std::string(kPathBufferSize - 16, 'p') + ".tmp";
    std::vector<WCHAR> buffer(kPathBufferSize, 'x');
    EXPECT_FALSE(ComposeChildCommandLine(buffer.data(), buffer.size(), machine::WideOf(longCopy).c_str(), (HANDLE)260));
    const std::string longest(kPathBufferSize - 1 - std::strlen("\"\" Test 260"), 'q');
    EXPECT_TRUE(ComposeChildCommandLine(buffer.data(), buffer.size(), machine::WideOf(longest).c_str(), (HANDLE)260));
    EXPECT_EQ(kPathBufferSize - 1, machine::Utf8Of(buffer.data()).size());
}

// Before Vista neither call is there: the copy starts by the path it was made by, and its image,
// which nothing can name there, is taken for the copy.
TEST(HandoverLauncher, SystemsWithoutTheCallsStartAsBefore) {
    for (const char* missing : {"GetFinalPathNameByHandleW", "QueryFullProcessImageNameW"}) {
        SCOPED_TRACE(missing);
        LayOutLauncher();
        sim::HideExport(missing);
        ASSERT_TRUE(HandOverFromProgramFolder());
        EXPECT_TRUE(ChildRuns());
        EXPECT_EQ(TempCopies().at(0), sim::Starts().at(0).applicationName);
        EXPECT_EQ(0, sim::CallCount(missing));
    }
}

// A read-only program must not give a read-only copy, which could not be held delete-on-close and
// would stay in the temporary folder for good: the copy is a new file, not a copy of the entry.
TEST(HandoverLauncher, AReadOnlyProgramsCopyIsStillHeldDeleteOnClose) {
    LayOutLauncher();
    sim::SetAttributes(kFolders.Uninstaller(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(HandOverFromProgramFolder());
    const std::vector<sim::Call> opens = sim::CallsOf("CreateFileW");
    ASSERT_EQ(6u, opens.size());
    EXPECT_NE(-1, opens[3].result) << "the hold on the copy failed";
    ASSERT_EQ(1u, TempCopies().size());
    EXPECT_EQ(0u, GetFileAttributesA(TempCopies()[0].c_str()) & FILE_ATTRIBUTE_READONLY);
}

}  // namespace

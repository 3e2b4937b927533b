// GetProcessId as the child uses it to tell the launcher's handle from any other value: which
// handles give an id, and the export that can be missing. A suspended start as the launcher makes
// it: the started image's path, the resume and the end of a process that is not to run.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim.h"
#include "platform/sim/sim_process.h"
#include "platform/sim/sim_user.h"

namespace {

typedef DWORD(WINAPI* GetProcessIdFn)(HANDLE);

HANDLE Duplicated(DWORD access) {
    HANDLE h = nullptr;
    EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &h, access, FALSE, 0));
    return h;
}

TEST(SimulatedProcesses, GetProcessIdNeedsAQueryRightOnAProcessHandle) {
    sim::Reset();
    DWORD self = GetCurrentProcessId();
    HANDLE file = CreateFileA("C:\\f.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    struct Row {
        const char* name;
        HANDLE handle;
        DWORD id;
        DWORD lastError;
    };
    const Row rows[] = {
        {"pseudo-handle", GetCurrentProcess(), self, 0},
        {"limited query right", Duplicated(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION), self, 0},
        {"query right", Duplicated(PROCESS_QUERY_INFORMATION), self, 0},
        {"synchronize only", Duplicated(SYNCHRONIZE), 0, ERROR_ACCESS_DENIED},
        {"a file", file, 0, ERROR_INVALID_HANDLE},
        {"an event", event, 0, ERROR_INVALID_HANDLE},
        {"no handle", (HANDLE)(uintptr_t)0x7777, 0, ERROR_INVALID_HANDLE},
        {"NULL", nullptr, 0, ERROR_INVALID_HANDLE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetLastError(0);
        EXPECT_EQ(row.id, GetProcessId(row.handle));
        if (row.id == 0) {
            EXPECT_EQ(row.lastError, GetLastError());
        }
    }
}

TEST(SimulatedProcesses, GetProcessIdIsLookedUpInKernel32AndCanBeMissing) {
    sim::Reset();
    auto fn = (GetProcessIdFn)(void (*)(void))GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetProcessId");
    ASSERT_NE(nullptr, fn);
    EXPECT_EQ(GetCurrentProcessId(), fn(GetCurrentProcess()));
    sim::HideExport("GetProcessId");
    EXPECT_EQ(nullptr, GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetProcessId"));
    EXPECT_EQ((DWORD)ERROR_PROC_NOT_FOUND, GetLastError());
}

typedef BOOL(WINAPI* QueryImageNameFn)(HANDLE, DWORD, LPWSTR, LPDWORD);

// A process started CREATE_SUSPENDED cannot run until it is resumed; the started image's path is
// its module's, in the Win32 form only; an ended process's handle is signalled at once.
TEST(SimulatedProcesses, ASuspendedStartItsImageItsResumeAndItsEnd) {
    sim::Reset();
    sim::AddFile("C:\\work\\child.exe", "MZ");
    auto imageNameOf = (QueryImageNameFn)(void (*)(void))GetProcAddress(GetModuleHandleA("kernel32.dll"),
                                                                        "QueryFullProcessImageNameW");
    ASSERT_NE(nullptr, imageNameOf);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    ASSERT_TRUE(CreateProcessW(L"C:\\work\\child.exe", nullptr, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                               nullptr, &startup, &started));
    const int pid = (int)started.dwProcessId;
    EXPECT_TRUE(sim::ProcessOf(pid).suspended);

    WCHAR image[MAX_PATH];
    DWORD size = MAX_PATH;
    ASSERT_TRUE(imageNameOf(started.hProcess, 0, image, &size));
    EXPECT_EQ(std::wstring(L"C:\\work\\child.exe"), std::wstring(image));
    EXPECT_EQ(17u, size);
    size = 17;  // no room for the terminator
    EXPECT_FALSE(imageNameOf(started.hProcess, 0, image, &size));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    size = MAX_PATH;
    EXPECT_FALSE(imageNameOf(started.hProcess, 1, image, &size)) << "the native form is not simulated";
    EXPECT_FALSE(imageNameOf(started.hThread, 0, image, &size));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());

    EXPECT_EQ((DWORD)-1, ResumeThread(started.hProcess)) << "a process handle is no thread";
    EXPECT_EQ(1u, ResumeThread(started.hThread));
    EXPECT_FALSE(sim::ProcessOf(pid).suspended);
    EXPECT_EQ(0u, ResumeThread(started.hThread));

    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(started.hProcess, 100));
    EXPECT_TRUE(TerminateProcess(started.hProcess, 7));
    EXPECT_FALSE(sim::ProcessOf(pid).running);
    EXPECT_EQ(7u, sim::ProcessOf(pid).exitCode);
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(started.hProcess, 100));
    EXPECT_FALSE(TerminateProcess(started.hProcess, 7));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());

    sim::HideExport("QueryFullProcessImageNameW");
    EXPECT_EQ(nullptr, GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameW"));
}

}  // namespace

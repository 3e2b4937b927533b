// GetProcessId as the child uses it to tell the launcher's handle from any other value: which
// handles give an id, and the export that can be missing.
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

}  // namespace

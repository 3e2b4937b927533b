// The process area of the simulated machine: starting processes, their ends, handles on them,
// waits and the passing of time. Shared with the tests' control. Not for tests.
#pragma once

#include <vector>

#include "platform/sim/areas/files.h"
#include "platform/sim/core/records.h"

namespace sim::detail {

struct ProcessState {
    DWORD idleResult = 0;      // what WaitForInputIdle reports
    bool deadlocked = false;   // a wait could only have ended by something that never comes
    DWORD terminateDelay = 0;  // how long after TerminateProcess the process has ended
};
ProcessState& ProcessArea();

// Milliseconds from now until tick; 0 for a tick that has passed. The clock may wrap.
DWORD Until(DWORD tick);
// Ends a process now: its handles are closed, its program file collected if it was to go.
void EndNow(Process& process, DWORD exitCode);
// Moves the clock forward, ending on the way each process whose end falls due, in time order.
void AdvanceBy(DWORD milliseconds);
// Closes the handle for that process: the object goes when no other process holds it any more.
void ReleaseHandle(HANDLE handle, int pid);
const char* KindName(Kind kind);

// QueryFullProcessImageNameW, which the product finds by GetProcAddress only (it is missing
// before Vista): the process's module path.
BOOL WINAPI SimQueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR name, LPDWORD size);

// Nothing started, idle at once, no deadlock.
void ResetProcesses();

}  // namespace sim::detail

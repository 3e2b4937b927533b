// A process ended from outside at a chosen moment, as TerminateProcess ends it: the call it would
// make next never happens and nothing more of it runs. Part of the core, not for tests.
#pragma once

#include "platform/sim/win_types.h"

namespace sim::detail {

// Thrown out of the call a process ended this way was about to make; RunAs catches it and ends the
// process there.
struct ProcessCut {
    int pid;
    DWORD exitCode;
};

// The process pid ends once it has made calls more platform calls.
void CutAfterCalls(int pid, int calls, DWORD exitCode);
// Counts a call the current process is about to make; throws ProcessCut when it may make no more.
void CountTowardCut(int pid);
void ResetCuts();

}  // namespace sim::detail

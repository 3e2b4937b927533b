// The shell area of the simulated machine: known folders and the tree delete. Shared with the
// tests' control. Not for tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/sim/areas/files.h"
#include "platform/sim/core/records.h"

namespace sim::detail {

struct KnownFolder {
    std::string path;
    bool fails = false;  // the lookup returns FALSE
};

struct ShellState {
    std::map<int, KnownFolder> known;  // by CSIDL
    bool setsLastError = false;        // the delete leaves lastErrorAfter; otherwise the caller's value
    DWORD lastErrorAfter = 0;
    int abortAfter = -1;  // entries the next delete removes before it is cancelled; -1: not cancelled
};
ShellState& Shell();

// The standard known folders, no cancel.
void ResetShell();

}  // namespace sim::detail

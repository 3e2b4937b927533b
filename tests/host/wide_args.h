// The flow takes its paths and command lines in the wide forms; the tests write theirs as UTF-8,
// the form the simulated machine holds every name in.
#pragma once

#include <string>

#include "flow/flow.h"
#include "tests/tables/wide.h"

inline bool FindRemovalMarker(const std::string& commandLine, const std::string& modulePath, HANDLE* launcher) {
    return FindRemovalMarker(machine::WideOf(commandLine).c_str(), machine::WideOf(modulePath).c_str(), launcher);
}

inline bool RelaunchFromTempCopy(const std::string& ownPath) {
    return RelaunchFromTempCopy(machine::WideOf(ownPath).c_str());
}

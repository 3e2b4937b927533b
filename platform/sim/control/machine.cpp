// The tests' control of the whole simulated machine: a fresh one, the call log and faults.
#include "platform/sim/areas/process.h"
#include "platform/sim/areas/registry.h"
#include "platform/sim/areas/shell.h"
#include "platform/sim/areas/user.h"
#include "platform/sim/sim.h"

namespace sim {

using namespace detail;

void Reset() {
    // A program the user started from the folder it lies in; no file is made for it.
    ResetCore("\"C:\\users\\tester\\program.exe\"", "C:\\users\\tester\\program.exe", "C:\\users\\tester");
    ResetFiles();
    ResetShell();
    ResetRegistry();
    ResetUser();
    ResetProcesses();
}

const std::vector<Call>& Calls() {
    return Log();
}
std::vector<Call> CallsOf(const std::string& op) {
    RequireOperation(op);
    std::vector<Call> out;
    for (const Call& c : Log())
        if (c.op == op) out.push_back(c);
    return out;
}
int CallCount(const std::string& op) {
    RequireOperation(op);
    return LoggedCount(op);
}
void ClearCalls() {
    ClearLog();
}

void FailCall(const std::string& op, int nth, long long result, DWORD lastError) {
    RequireOperation(op);
    AddFault(op, nth, result, lastError);
}

int OpenHandleCount() {
    int n = 0;
    for (auto& [value, object] : Handles())
        if (HeldBy(object, Current().pid)) ++n;
    return n;
}

}  // namespace sim

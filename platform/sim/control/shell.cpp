// The tests' control of the simulated shell: known folders and the tree delete.
#include "platform/sim/areas/shell.h"
#include "platform/sim/sim.h"

namespace sim {

using namespace detail;

void SetKnownFolder(int csidl, const std::string& path) {
    Shell().known[csidl] = {path, false};
}
void FailKnownFolder(int csidl) {
    Shell().known[csidl].fails = true;
}
void SetShellDeleteLastError(DWORD value) {
    Shell().setsLastError = true;
    Shell().lastErrorAfter = value;
}
std::vector<ShellRequest> ShellRequests() {
    std::vector<ShellRequest> out;
    for (const Call& call : Log())
        if ((call.op == "SHFileOperationA" || call.op == "SHFileOperationW") && call.details)
            out.push_back(*static_cast<const ShellRequest*>(call.details.get()));
    return out;
}
void AbortShellDeleteAfter(int entries) {
    Shell().abortAfter = entries;
}

}  // namespace sim

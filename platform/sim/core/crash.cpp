// A process ended from outside after its nth call.
#include "platform/sim/core/crash.h"

namespace sim::detail {

namespace {
struct Cut {
    bool set = false;
    int pid = 0;
    int callsLeft = 0;
    DWORD exitCode = 0;
};
Cut g_cut;
}  // namespace

void CutAfterCalls(int pid, int calls, DWORD exitCode) {
    g_cut.set = true;
    g_cut.pid = pid;
    g_cut.callsLeft = calls;
    g_cut.exitCode = exitCode;
}

void CountTowardCut(int pid) {
    if (!g_cut.set || g_cut.pid != pid) return;
    if (g_cut.callsLeft-- > 0) return;
    g_cut.set = false;
    throw ProcessCut{pid, g_cut.exitCode};
}

void ResetCuts() {
    g_cut = Cut();
}

}  // namespace sim::detail

// The tests' control of the simulated processes: who the current process is, what was started,
// running a started process, process ends, idle waits and the virtual clock.
#include <cstdio>
#include <cstdlib>

#include "platform/sim/areas/process.h"
#include "platform/sim/core/crash.h"
#include "platform/sim/sim_process.h"

namespace sim {

using namespace detail;

namespace {
ProcessRecord RecordOf(const Process& p) {
    ProcessRecord r;
    r.pid = p.pid;
    r.parent = p.parent;
    r.commandLine = p.commandLine;
    r.modulePath = p.modulePath;
    r.currentFolder = p.currentFolder;
    r.running = p.running;
    r.suspended = p.suspended;
    r.exitCode = p.exitCode;
    r.endTick = p.endTick;
    return r;
}
}  // namespace

void SetProcess(const std::string& commandLine, const std::string& modulePath, const std::string& currentFolder) {
    Process& p = Current();
    p.commandLine = commandLine;
    p.wideLine.clear();
    p.modulePath = Resolve(modulePath);
    p.currentFolder = Resolve(currentFolder);
}

int CurrentPid() {
    return Current().pid;
}

std::vector<ProcessRecord> ProcessList() {
    std::vector<ProcessRecord> out;
    for (auto& p : Processes()) out.push_back(RecordOf(*p));
    return out;
}

ProcessRecord ProcessOf(int pid) {
    Process* p = FindProcess(pid);
    return p ? RecordOf(*p) : ProcessRecord{};
}

std::vector<Start> Starts() {
    std::vector<Start> out;
    for (const Call& call : Log())
        if ((call.op == "CreateProcessA" || call.op == "CreateProcessW") && call.details)
            out.push_back(*static_cast<const Start*>(call.details.get()));
    return out;
}

DWORD RunAs(int pid, const std::function<void()>& body) {
    Process* process = FindProcess(pid);
    if (!process || !process->running) {
        std::fprintf(stderr, "sim: RunAs(%d): no such running process\n", pid);
        std::abort();
    }
    if (process->suspended) {
        std::fprintf(stderr, "sim: RunAs(%d): the process was started suspended and never resumed\n", pid);
        std::abort();
    }
    Process* previous = &Current();
    SetCurrent(process);
    DWORD exitCode = 0;
    try {
        body();
    } catch (const ProcessCut& cut) {
        // Ended from outside in the middle of body: what was left of it never ran.
        if (cut.pid != pid) throw;
        exitCode = cut.exitCode;
    }
    EndNow(*process, exitCode);
    SetCurrent(previous);
    return process->exitCode;
}

void EndProcess(int pid, DWORD exitCode) {
    Process* process = FindProcess(pid);
    if (process) EndNow(*process, exitCode);
}

void EndProcessAfterCalls(int pid, int calls, DWORD exitCode) {
    CutAfterCalls(pid, calls, exitCode);
}

void EndProcessAt(int pid, DWORD tick, DWORD exitCode) {
    Process* process = FindProcess(pid);
    if (!process || !process->running) return;
    if (Until(tick) == 0) {
        EndNow(*process, exitCode);
        return;
    }
    process->endScheduled = true;
    process->endAt = tick;
    process->scheduledExitCode = exitCode;
}

void SetTerminateDelay(DWORD milliseconds) {
    ProcessArea().terminateDelay = milliseconds;
}

void SetInputIdleResult(DWORD result) {
    ProcessArea().idleResult = result;
}

DWORD Now() {
    return Clock();
}
void AdvanceClock(DWORD milliseconds) {
    AdvanceBy(milliseconds);
}
bool Deadlocked() {
    return ProcessArea().deadlocked;
}

std::vector<HandleRecord> HandlesOf(int pid) {
    std::vector<HandleRecord> out;
    for (auto& [value, object] : Handles()) {
        if (!HeldBy(object, pid)) continue;
        HandleRecord r;
        r.value = (HANDLE)value;
        r.kind = KindName(object.kind);
        r.inheritable = object.inheritable;
        r.access = object.access;
        r.targetPid = (object.kind == Kind::Process || object.kind == Kind::Thread) ? object.pid : 0;
        r.path = object.kind == Kind::File ? object.path : std::string();
        out.push_back(r);
    }
    return out;
}

}  // namespace sim

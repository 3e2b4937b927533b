// The tests' control of the simulated processes: who the current process is, what CreateProcessA
// was given, running a started process, process ends, idle waits and the virtual clock. Only tests
// include this.
//
// The simulation runs one process at a time on the test's thread. Pid 1 is the test's own process;
// CreateProcessA makes a new process that does nothing until the test runs it with RunAs; one
// started CREATE_SUSPENDED cannot be run until ResumeThread resumed it. Every
// wait advances the virtual clock instead of sleeping: a wait ends at the moment its object is
// signalled (a process that ended, or one whose end is scheduled within the wait) or at its time-out.
// MsgWaitForMultipleObjects also ends at once when the process has a message waiting (no message
// arrives during a wait). Events (CreateEventA) are handles to tell from process handles; a wait on one is not
// simulated. In the call log it shows count, the array pointer, each handle value, then waitAll, the time-out and the
// wake mask.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace sim {

// The current process's command line (what GetCommandLineW returns), module path (what
// GetModuleFileNameW returns) and current folder. No file or folder is made.
void SetProcess(const std::string& commandLine, const std::string& modulePath, const std::string& currentFolder);
int CurrentPid();

// One process of the simulation as it stands.
struct ProcessRecord {
    int pid = 0;
    int parent = 0;  // 0 for the test's own process
    std::string commandLine;
    std::string modulePath;
    std::string currentFolder;
    bool running = true;
    bool suspended = false;  // started CREATE_SUSPENDED and not resumed: RunAs refuses it
    DWORD exitCode = 0;
    DWORD endTick = 0;  // the virtual time it ended at, when it has
};
// Every process, in the order they were made.
std::vector<ProcessRecord> ProcessList();
// The process with that pid; a record with pid 0 when there never was one.
ProcessRecord ProcessOf(int pid);

// The CreateProcessA calls in the call log, with everything they were given.
std::vector<Start> Starts();

// Runs body as process pid (GetCommandLineW, the current folder, the message queue and the
// handles are then that process's), then ends that process with exit code 0, unless body ended
// it, and makes the previous process current again. Returns the exit code.
DWORD RunAs(int pid, const std::function<void()>& body);
// Ends a process now: its handles are closed (delete-on-close files go when nothing else holds
// them), its module and current folder are free, and waits on it are satisfied. The call log gets
// an entry "ProcessEnd" with the exit code, in that process's name.
void EndProcess(int pid, DWORD exitCode = 0);
// The process is ended from outside (as TerminateProcess or a log-off ends it) once
// it has made that many platform calls: the next call it would make does not happen, nothing of it
// runs after that, and it ends as EndProcess ends it. It must be run by RunAs, which then returns.
void EndProcessAfterCalls(int pid, int calls, DWORD exitCode = 1);
// The process ends when the virtual clock reaches tick (at once if it is already there), e.g. a
// launcher that goes on for a while after its hand-over.
void EndProcessAt(int pid, DWORD tick, DWORD exitCode = 0);

// How long a process goes on after TerminateProcess has been called on it (the call only starts
// its end, as on Windows): 0, the default, ends it within the call.
void SetTerminateDelay(DWORD milliseconds);

// What WaitForInputIdle reports from now on for a process that runs: 0 (the child became idle;
// the clock does not move) or WAIT_TIMEOUT (after the whole time-out on the clock). Default 0.
// On a process that has ended it fails at once.
void SetInputIdleResult(DWORD result);

// The virtual clock, in milliseconds, as GetTickCount reports it. Starts at kStartTick.
const DWORD kStartTick = detail::kFirstTick;
DWORD Now();
// Time passes outside any wait (e.g. while a message is handled); scheduled ends fall due on the way.
void AdvanceClock(DWORD milliseconds);

// A wait that could only end by a process end that will never come (INFINITE, nothing scheduled)
// returns WAIT_FAILED at once and is recorded here, so a hung product shows up as a failure.
bool Deadlocked();

// One handle a process holds, for checking inheritance and what was left open.
struct HandleRecord {
    HANDLE value = nullptr;
    std::string kind;  // "Search", "File", "Key", "Process", "Thread"
    bool inheritable = false;
    DWORD access = 0;
    int targetPid = 0;  // for "Process" and "Thread"
    std::string path;   // for "File"
};
std::vector<HandleRecord> HandlesOf(int pid);

}  // namespace sim

// The two processes of an uninstall in the simulated machine: the launcher the user starts from
// the program folder and the child started from the temporary copy, with the read-backs the flow
// tests share.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "flow/flow.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_process.h"
#include "tests/host/wide_args.h"
#include "platform/sim/sim_user.h"
#include "tests/host/installation.h"
#include "tests/host/program.h"
#include "tests/host/test_window.h"
#include "tests/product/product.h"

namespace flow_fixture {

using product::kCaption;
using product::kConfirmText;
using product::kErrorText;
using product::kSuccessText;

using program::Quoted;

// A window of the current process to own the boxes, standing in for the main window, which the
// flow reads from g_mainWindow.
inline HWND MakeMainWindow() {
    g_mainWindow = MakeTestWindow("FlowTestOwner");
    return g_mainWindow;
}

// The current process runs as the user starts the uninstaller: from the program folder, with the
// program folder as its current folder and its quoted path as the whole command line. The call
// log starts after this.
inline void StartLauncher(const installation::Folders& f = installation::Folders()) {
    program::StartAs(program::Phase::Launch, f);
    MakeMainWindow();
    sim::ClearCalls();
}

// A Free installation, the test's process as its launcher, and a fresh clock.
inline void LayOutLauncher(const installation::Parts& parts = installation::Parts()) {
    installation::LayOutFree(installation::Folders(), parts);
    StartLauncher();
}

// The hand-over as the confirmed launch phase makes it: from the launcher's own path, the program
// in the program folder.
inline bool HandOverFromProgramFolder() {
    return RelaunchFromTempCopy(installation::Folders().Uninstaller());
}

// The process the launcher started, or 0.
inline int ChildPid() {
    return sim::Starts().empty() ? 0 : sim::Starts().back().child;
}

// The child the launcher started runs: made, resumed and not ended (a started process does
// nothing until the test runs it). One that was ended or left suspended never ran.
inline bool ChildRuns() {
    const sim::ProcessRecord child = sim::ProcessOf(ChildPid());
    return child.pid != 0 && child.running && !child.suspended;
}

// The copies in the temporary folder (its files named by the "Del" prefix).
inline std::vector<std::string> TempCopies(const std::string& folder = sim::kTempFolder) {
    std::vector<std::string> out;
    for (const std::string& path : sim::Tree(folder)) {
        std::string name = path.substr(path.rfind('\\') + 1);
        if (name.compare(0, 3, "Del") == 0 && !sim::IsFolder(path)) out.push_back(path);
    }
    return out;
}

// The handle of kind held by pid on process target, or nullptr.
inline HANDLE ProcessHandle(int pid, int target, const std::string& kind = "Process") {
    for (const sim::HandleRecord& h : sim::HandlesOf(pid))
        if (h.kind == kind && h.targetPid == target) return h.value;
    return nullptr;
}

inline std::string Value(HANDLE h) {
    return std::to_string((long long)(intptr_t)h);
}

using installation::Render;
using installation::Trace;

// Index in the call log of the first call of op by pid; -1 when there is none.
inline int FirstCall(const std::string& op, int pid) {
    const std::vector<sim::Call>& calls = sim::Calls();
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].op == op && calls[i].pid == pid) return (int)i;
    return -1;
}

// Where the product's removal begins in the call log: its first known-folder lookup.
inline int RemovalStart(int pid) {
    return FirstCall("SHGetSpecialFolderPathW", pid);
}

// The boxes shown by pid, as text.
inline std::vector<std::string> BoxTexts(int pid) {
    std::vector<std::string> out;
    for (const sim::Box& b : sim::Boxes())
        if (b.pid == pid) out.push_back(b.text);
    return out;
}

}  // namespace flow_fixture

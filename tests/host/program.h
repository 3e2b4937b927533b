// The uninstaller as the simulated machine runs it: the resources its executable carries (as
// res/uninstall.rc gives them) and the process each of its two phases starts as.
#pragma once

#include <string>

#include "platform/sim/sim.h"
#include "platform/sim/sim_process.h"
#include "platform/sim/sim_user.h"
#include "res/resource.h"
#include "tests/host/installation.h"

namespace program {

const char kTitle[] = "Tovrick";
const char kClassName[] = "TOVRICK";

// The string table, the two icon groups and the accelerator table of the executable (its entries
// are checked on the built executable, not simulated).
inline void AddResources() {
    sim::SetString(IDS_APP_TITLE, kTitle);
    sim::SetString(IDC_UNINSTALLFREE, kClassName);
    sim::AddIcon(IDI_UNINSTALLFREE);
    sim::AddIcon(IDI_SMALL);
    sim::AddAcceleratorTable(IDC_UNINSTALLFREE);
}

// The copy a launcher made in the temporary folder, which the removal phase runs from.
inline std::string CopyPath() {
    return std::string(sim::kTempFolder) + "Del1A2A.tmp";
}

inline std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

enum class Phase {
    Launch,   // started by the user from the program folder: its quoted path, nothing after it
    Removal,  // started by a launcher: the copy in the temporary folder, the marker, no handle
};

// The current process as the phase starts it (its command line, module and current folder).
inline void StartAs(Phase phase, const installation::Folders& f = installation::Folders()) {
    if (phase == Phase::Launch) {
        sim::SetProcess(Quoted(f.Uninstaller()), f.Uninstaller(), f.ProgramFolder());
    } else {
        std::string temp = sim::kTempFolder;
        sim::SetProcess(Quoted(CopyPath()) + " Test", CopyPath(), temp.substr(0, temp.size() - 1));
    }
}

}  // namespace program

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "removal/removal.h"

TEST(Smoke, FullInstallationGoes) {
    sim::Reset();
    std::string pf = std::string(sim::kProgramFilesFolder) + "\\Kestrune\\Orlavex";
    sim::AddFile(pf + "\\OrlavexFree.exe");
    sim::AddFile(pf + "\\UninstallFree.exe");
    EXPECT_EQ(0, RemoveProduct());
    EXPECT_FALSE(sim::Exists(pf));
    EXPECT_FALSE(sim::Exists(std::string(sim::kProgramFilesFolder) + "\\Kestrune"));
}

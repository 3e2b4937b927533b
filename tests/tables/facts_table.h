// Facts of the platform that the simulation models and the product relies on, one table for both
// builds. Each row does the thing through the Win32 names and says what it saw, as text. The
// simulation follows Windows as documented; where Wine 8 does otherwise the row says what Wine
// does and why, so every difference is written down here and a Wine that changes is noticed.
#pragma once

#include <string>
#include <vector>

struct FactRow {
    const char* name;
    std::string (*observe)();
    const char* windows;  // what Windows does, and the simulation with it
    const char* wine;     // what Wine 8 does instead; nullptr when it does the same
    const char* why;      // the departure in a few words; nullptr with wine
};

const std::vector<FactRow>& FactRows();

// What this build expects of the row: Wine's value under Wine, Windows' value on the host.
const char* Expected(const FactRow& row);

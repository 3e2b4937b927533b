// The shared tables against a real Win32: Wine, in the prefix CTest names.
//
//   tables_wine_runner removal [ROW...]   the removal rows (or the ones named)
//   tables_wine_runner facts [ROW...]     the platform facts (or the ones named)
//   tables_wine_runner hold|hold-sharing|idle|pump ...   (internal) a second process of a row
//
// Prints one "ok - ..." / "not ok - ..." line per row and a summary; exits non-zero when a row
// failed. Every row starts from a prefix without the table's traces and the run ends so.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tables/facts_table.h"
#include "tests/tables/machine.h"
#include "tests/tables/removal_table.h"

namespace {

int g_passed = 0, g_failed = 0;

void Report(bool ok, const std::string& line) {
    printf("%s - %s\n", ok ? "ok" : "not ok", line.c_str());
    fflush(stdout);
    ++(ok ? g_passed : g_failed);
}

int Usage() {
    fprintf(stderr, "usage: tables_wine_runner removal|facts [ROW...]\n");
    return 2;
}

std::vector<std::string> g_only;  // the rows named; empty: all

bool Wanted(const char* name) {
    if (g_only.empty()) return true;
    for (const std::string& row : g_only)
        if (row == name) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int child = machine::RunChildMode(argc, argv);
    if (child >= 0) return child;
    if (argc < 2) return Usage();
    g_only.assign(argv + 2, argv + argc);
    bool any = false;
    machine::NameScratch(argv[1]);

    if (strcmp(argv[1], "removal") == 0) {
        for (const RemovalRow& row : RemovalRows()) {
            if (!Wanted(row.name)) continue;
            any = true;
            std::string misfits;
            for (const std::string& misfit : RunRemovalRow(row, {}, true)) misfits += "\n#   " + misfit;
            std::string departure =
                row.wineWhy ? std::string("\n#   (Wine departs from Windows: ") + row.wineWhy + ")" : "";
            Report(misfits.empty(), std::string("removal: ") + row.name + misfits + departure);
        }
    } else if (strcmp(argv[1], "facts") == 0) {
        for (const FactRow& row : FactRows()) {
            if (!Wanted(row.name)) continue;
            any = true;
            std::string why, seen = machine::Fresh(&why) ? row.observe() : "set-up: " + why;
            std::string line = std::string("fact: ") + row.name + ": " + seen;
            if (seen != Expected(row)) line += "\n#   expected " + std::string(Expected(row));
            if (row.wine) line += "\n#   (Windows: " + std::string(row.windows) + "; " + row.why + ")";
            Report(seen == Expected(row), line);
        }
    } else {
        return Usage();
    }
    if (!any) return Usage();

    std::string why;
    if (!machine::Fresh(&why) || !RemoveDirectoryA(machine::Scratch().c_str())) Report(false, "clean-up: " + why);
    printf("%s: %d passed, %d failed\n", argv[1], g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}

// The removal scenarios, one table for both builds: each row lays out an installation with other
// people's things around it, runs RemoveProduct and checks what is left and which box it means.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Entries are written as "Programs\...", "ProgramFiles\...", "Desktop\..." (the known folders),
// "HKCU\..." or "HKLM\..."; a trailing backslash makes a folder or key, "KEY:NAME" a value. In
// kept, "FOLDER\*" keeps the folder and everything below it.
struct RemovalRow {
    const char* name;
    std::vector<std::string> extra;          // laid out besides the installation; all of it stays
    std::vector<std::string> absent;         // parts of the installation not laid out, with all below them
    std::vector<std::string> kept;           // parts of the installation that stay; the rest goes
    std::string held;                        // a file another process holds open; "" for none
    bool heldSharesDelete;                   // ...allowing its deletion
    bool failure;                            // the outcome is non-zero: the error box, not the success box
    std::vector<std::string> readOnly = {};  // files made read-only after the layout
    // Links laid out last, each a pair of the link's entry and the entry it points to.
    std::vector<std::pair<std::string, std::string>> links = {};
    // Where Wine does otherwise: why, what stays besides (replacing kept), and the box.
    const char* wineWhy = nullptr;
    std::vector<std::string> wineKept = {};
    bool wineFailure = false;
};

const std::vector<RemovalRow>& RemovalRows();

// Lays the row out on a fresh machine, calls beforeRemoval (a host-only variation), removes and
// checks against Windows' values or, with wine, Wine's. Returns one line per misfit; empty when the
// row holds.
std::vector<std::string> RunRemovalRow(const RemovalRow& row, const std::function<void()>& beforeRemoval, bool wine);

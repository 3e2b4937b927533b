// The removal scenarios, one table for both builds: each row lays out an installation with other
// people's things around it, runs RemoveProduct and checks what is left and which box it means.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Entries are written as "Programs\...", "ProgramFiles\...", "Desktop\..." (the known folders),
// "HKCU\..." or "HKLM\..."; a trailing backslash makes a folder or key, "KEY:NAME" a value (text,
// "KEY:NAME (REG_DWORD)" a number). In kept, "FOLDER\*" keeps the folder and everything below it.
// Names are UTF-8, each exactly as written; a part "{N}" is a name of x's that makes the path up to
// its end N characters long.
struct RemovalRow {
    const char* name = "";
    std::vector<std::string> extra;     // laid out besides the installation; all of it stays
    std::vector<std::string> inside;    // laid out in the product's folders or keys; goes with them unless kept
    std::vector<std::string> absent;    // parts of the installation not laid out, with all below them
    std::vector<std::string> readOnly;  // entries made read-only after the layout; those that stay, stay so
    // Links laid out last, each a pair of the link's entry and the entry it points to.
    std::vector<std::pair<std::string, std::string>> links;
    // Hard links laid out with the links: a new name (the first) of an existing file (the second).
    std::vector<std::pair<std::string, std::string>> hardLinks;
    std::string held;               // a file another process holds open; "" for none
    bool heldSharesDelete = false;  // ...allowing its deletion (and writing)
    std::vector<std::string> kept;  // parts of the installation that stay; the rest goes
    bool failure = false;           // the outcome is non-zero: the error box, not the success box
    // Where Wine does otherwise: why, what stays instead of kept, and the box.
    const char* wineWhy = nullptr;
    std::vector<std::string> wineKept;
    bool wineFailure = false;

    // The table's rows read as what they lay out and what they expect.
    RemovalRow Extra(std::vector<std::string> entries) const { return With(&RemovalRow::extra, entries); }
    RemovalRow Inside(std::vector<std::string> entries) const { return With(&RemovalRow::inside, entries); }
    RemovalRow Absent(std::vector<std::string> entries) const { return With(&RemovalRow::absent, entries); }
    RemovalRow ReadOnly(std::vector<std::string> entries) const { return With(&RemovalRow::readOnly, entries); }
    RemovalRow Link(const std::string& link, const std::string& target) const {
        RemovalRow row = *this;
        row.links.push_back({link, target});
        return row;
    }
    RemovalRow HardLink(const std::string& name, const std::string& existing) const {
        RemovalRow row = *this;
        row.hardLinks.push_back({name, existing});
        return row;
    }
    RemovalRow Held(const std::string& entry, bool sharesDelete = false) const {
        RemovalRow row = *this;
        row.held = entry;
        row.heldSharesDelete = sharesDelete;
        return row;
    }
    RemovalRow Kept(std::vector<std::string> entries) const { return With(&RemovalRow::kept, entries); }
    RemovalRow ErrorBox() const {
        RemovalRow row = *this;
        row.failure = true;
        return row;
    }
    RemovalRow OnWine(const char* why, std::vector<std::string> keptThere, bool errorBoxThere) const {
        RemovalRow row = *this;
        row.wineWhy = why;
        row.wineKept = std::move(keptThere);
        row.wineFailure = errorBoxThere;
        return row;
    }

private:
    RemovalRow With(std::vector<std::string> RemovalRow::*field, std::vector<std::string>& entries) const {
        RemovalRow row = *this;
        row.*field = std::move(entries);
        return row;
    }
};

inline RemovalRow Row(const char* name) {
    RemovalRow row;
    row.name = name;
    return row;
}

const std::vector<RemovalRow>& RemovalRows();

// Lays the row out on a fresh machine, calls beforeRemoval (a host-only variation), removes and
// checks against Windows' values or, with wine, Wine's. Returns one line per misfit; empty when the
// row holds.
std::vector<std::string> RunRemovalRow(const RemovalRow& row, const std::function<void()>& beforeRemoval, bool wine);

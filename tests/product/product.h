// The installation and the box texts that every test of the product shares, from
// tests/product/installation.inc and boxes.inc (which the e2e scripts read too).
#pragma once

#include <string>
#include <vector>

namespace product {

enum class Part { Free, Plus, Neighbour };

// The entries of one part, in the order written (see installation.inc for their form); a value's
// data is the e2e fixture's alone.
inline std::vector<std::string> Entries(Part part) {
    struct Entry {
        Part part;
        const char* text;
    };
    static const Entry kEntries[] = {
#define ENTRY(part, text) {Part::part, text},
#define VALUE(part, text, data) {Part::part, text},
#include "tests/product/installation.inc"
#undef VALUE
#undef ENTRY
    };
    std::vector<std::string> out;
    for (const Entry& entry : kEntries)
        if (entry.part == part) out.push_back(entry.text);
    return out;
}

// The entry itself or anything below it: a folder or key holds what starts with it, a key its
// values.
inline bool Below(const std::string& entry, const std::string& top) {
    if (entry == top) return true;
    if (top.empty() || top.back() != '\\') return false;
    size_t colon = entry.find(':');
    std::string container = colon == std::string::npos ? entry : entry.substr(0, colon) + "\\";
    return container.compare(0, top.size(), top) == 0;
}

#define BOX_TEXT(name, text) const char name[] = text;
#include "tests/product/boxes.inc"
#undef BOX_TEXT

}  // namespace product

// The installation and the box texts that every test of the product shares, from
// tests/product/installation.inc and boxes.inc (which the e2e scripts read too).
#pragma once

#include <algorithm>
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

// A file or folder entry ("Programs\\...", "ProgramFiles\\...", "Desktop\\...") as a path below the
// three known folders given, without a trailing backslash. A part "{N}" is a name of x's that makes
// the path up to its end N characters long.
inline std::string PathOf(const std::string& entry,
                          const std::string& programs,
                          const std::string& programFiles,
                          const std::string& desktop) {
    size_t cut = entry.find('\\');
    std::string base = entry.substr(0, cut), rest = entry.substr(cut + 1);
    if (!rest.empty() && rest.back() == '\\') rest.pop_back();
    std::string path = base == "Programs" ? programs : base == "ProgramFiles" ? programFiles : desktop;
    for (size_t at = 0; !rest.empty() && at != std::string::npos;) {
        size_t end = rest.find('\\', at);
        std::string part = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
        path += "\\";
        if (part.size() > 2 && part.front() == '{' && part.back() == '}')
            path.resize(std::max(path.size() + 1, (size_t)std::stoul(part.substr(1))), 'x');
        else
            path += part;
        at = end == std::string::npos ? end : end + 1;
    }
    return path;
}

#define BOX_TEXT(name, text) const char name[] = text;
#include "tests/product/boxes.inc"
#undef BOX_TEXT

}  // namespace product

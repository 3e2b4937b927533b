// Fuzz target: the phase decision over any raw command line. It must not crash, and it must agree
// with a plain reading of the line: the program's path first (blanks inside double quotes belong
// to it), then blank- or tab-separated arguments, one of which is exactly "Test".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "flow/flow.h"

namespace {

struct Reading {
    bool removal = false;
    unsigned long long handle = 0;  // 0: none
};

Reading ReadPlainly(const std::string& line) {
    size_t at = 0;
    int quotes = 0;
    while (at < line.size() && !((line[at] == ' ' || line[at] == '\t') && quotes % 2 == 0)) {
        if (line[at] == '"') ++quotes;
        ++at;
    }
    std::vector<std::string> args;
    std::string current;
    for (; at <= line.size(); ++at) {
        if (at == line.size() || line[at] == ' ' || line[at] == '\t') {
            if (!current.empty()) args.push_back(current);
            current.clear();
        } else {
            current += line[at];
        }
    }
    Reading reading;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "Test") continue;
        reading.removal = true;
        if (i + 1 < args.size()) {
            const std::string& next = args[i + 1];
            bool digits = !next.empty() && next.find_first_not_of("0123456789") == std::string::npos;
            std::string significant = digits ? next.substr(std::min(next.find_first_not_of('0'), next.size())) : "";
            unsigned long long value = significant.size() <= 10 && !significant.empty() ? std::stoull(significant) : 0;
            reading.handle = value <= 0xFFFFFFFFull ? value : 0;
        }
        break;
    }
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find('\0'));  // a command line ends at its first NUL
    HANDLE launcher = INVALID_HANDLE_VALUE;
    bool removal = FindRemovalMarker(line.c_str(), &launcher);
    Reading expected = ReadPlainly(line);
    if (removal != expected.removal || (uintptr_t)launcher != expected.handle) {
        std::fprintf(stderr, "disagreement on [%s]: removal %d/%d, handle %llu/%llu\n", line.c_str(), removal,
                     expected.removal, (unsigned long long)(uintptr_t)launcher, expected.handle);
        std::abort();
    }
    return 0;
}

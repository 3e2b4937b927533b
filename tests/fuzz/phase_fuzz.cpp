// Fuzz target: the phase decision over any raw command line and module path. It must not crash,
// and it must agree with a plain reading of the line: the program's own part first (the module's
// path, bare or quoted, when the line starts with it and a blank, a tab or the end follows; else
// up to the first blank or tab outside quotes), then the arguments as the C run-time splits them,
// one of which is exactly "Test".
//
// Input: the module path, a line feed, the command line (no line feed: the module path is empty).
// A module path never holds a double quote; any in the input are dropped.
#include <algorithm>
#include <cctype>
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

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool StartsWithAsciiCaseless(const std::string& line, size_t at, const std::string& prefix) {
    if (line.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        unsigned char a = (unsigned char)line[at + i], b = (unsigned char)prefix[i];
        if (a < 0x80) a = (unsigned char)std::toupper(a);
        if (b < 0x80) b = (unsigned char)std::toupper(b);
        if (a != b) return false;
    }
    return true;
}

size_t ProgramEnd(const std::string& line, const std::string& module) {
    if (!module.empty()) {
        for (bool quoted : {false, true}) {
            size_t at = quoted ? 1 : 0;
            if (quoted && (line.empty() || line[0] != '"')) continue;
            if (!StartsWithAsciiCaseless(line, at, module)) continue;
            size_t end = at + module.size();
            if (quoted) {
                if (end >= line.size() || line[end] != '"') continue;
                ++end;
            }
            if (end == line.size() || IsBlank(line[end])) return end;
        }
    }
    size_t at = 0;
    int quotes = 0;
    while (at < line.size() && !(IsBlank(line[at]) && quotes % 2 == 0)) {
        if (line[at] == '"') ++quotes;
        ++at;
    }
    return at;
}

// The run-time's splitting, written out case by case.
std::vector<std::string> SplitArguments(const std::string& rest) {
    std::vector<std::string> args;
    size_t i = 0;
    while (true) {
        while (i < rest.size() && IsBlank(rest[i])) ++i;
        if (i == rest.size()) break;
        std::string arg;
        bool quoted = false;
        while (i < rest.size() && (quoted || !IsBlank(rest[i]))) {
            if (rest[i] == '\\') {
                size_t run = 0;
                while (i < rest.size() && rest[i] == '\\') ++run, ++i;
                bool quoteFollows = i < rest.size() && rest[i] == '"';
                arg.append(quoteFollows ? run / 2 : run, '\\');
                if (quoteFollows && run % 2 == 1) {
                    arg += '"';
                    ++i;
                }
            } else if (rest[i] == '"') {
                if (quoted && i + 1 < rest.size() && rest[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    quoted = false;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += rest[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

Reading ReadPlainly(const std::string& line, const std::string& module) {
    std::vector<std::string> args = SplitArguments(line.substr(ProgramEnd(line, module)));
    Reading reading;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "Test") continue;
        reading.removal = true;
        if (i + 1 < args.size()) {
            const std::string& next = args[i + 1];
            bool digits = !next.empty() && next.find_first_not_of("0123456789") == std::string::npos;
            size_t first = next.find_first_not_of('0');
            std::string significant = digits && first != std::string::npos ? next.substr(first) : "";
            unsigned long long value = !significant.empty() && significant.size() <= 10 ? std::stoull(significant) : 0;
            reading.handle = value <= 0xFFFFFFFFull ? value : 0;
        }
        break;
    }
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    input = input.substr(0, input.find('\0'));  // a command line ends at its first NUL
    size_t split = input.find('\n');
    std::string module = split == std::string::npos ? "" : input.substr(0, split);
    std::string line = split == std::string::npos ? input : input.substr(split + 1);
    module.erase(std::remove(module.begin(), module.end(), '"'), module.end());  // no path holds one
    HANDLE launcher = INVALID_HANDLE_VALUE;
    // The flow reads its line in the wide form; each byte stands for the character of that value.
    std::wstring wideLine(line.begin(), line.end()), wideModule(module.begin(), module.end());
    for (wchar_t& c : wideLine) c = (wchar_t)(unsigned char)c;
    for (wchar_t& c : wideModule) c = (wchar_t)(unsigned char)c;
    bool removal = FindRemovalMarker(wideLine.c_str(), wideModule.c_str(), &launcher);
    Reading expected = ReadPlainly(line, module);
    if (removal != expected.removal || (uintptr_t)launcher != expected.handle) {
        std::fprintf(stderr, "disagreement on [%s] with module [%s]: removal %d/%d, handle %llu/%llu\n", line.c_str(),
                     module.c_str(), removal, expected.removal, (unsigned long long)(uintptr_t)launcher,
                     expected.handle);
        std::abort();
    }
    return 0;
}

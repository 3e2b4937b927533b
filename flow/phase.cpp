// The phase decision over the raw command line: the removal marker as a whole argument, and the
// launcher's handle value right after it.
#include <cstring>

#include "flow/flow.h"

static const char kMarker[] = "Test";

static bool IsSeparator(char c) {
    return c == ' ' || c == '\t';
}

// The end of the program's own path: the first blank or tab outside double quotes, as the
// run-time reads its first argument.
static const char* SkipProgram(const char* p) {
    bool quoted = false;
    for (; *p; ++p) {
        if (*p == '"')
            quoted = !quoted;
        else if (!quoted && IsSeparator(*p))
            break;
    }
    return p;
}

static const char* SkipSeparators(const char* p) {
    while (IsSeparator(*p)) ++p;
    return p;
}

static const char* ArgumentEnd(const char* p) {
    while (*p && !IsSeparator(*p)) ++p;
    return p;
}

// A handle value as the launcher writes it: decimal digits only, at most 32 bits, not 0.
static HANDLE ParseHandle(const char* begin, const char* end) {
    if (begin == end) return NULL;
    unsigned long long value = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p < '0' || *p > '9') return NULL;
        value = value * 10 + (unsigned long long)(*p - '0');
        if (value > 0xFFFFFFFFull) return NULL;
    }
    return (HANDLE)(ULONG_PTR)value;
}

bool FindRemovalMarker(const char* commandLine, HANDLE* launcher) {
    if (launcher) *launcher = NULL;
    if (!commandLine) return false;
    const size_t markerLength = sizeof kMarker - 1;
    const char* p = SkipSeparators(SkipProgram(commandLine));
    while (*p) {
        const char* end = ArgumentEnd(p);
        if ((size_t)(end - p) == markerLength && strncmp(p, kMarker, markerLength) == 0) {
            const char* next = SkipSeparators(end);
            if (launcher) *launcher = ParseHandle(next, ArgumentEnd(next));
            return true;
        }
        p = SkipSeparators(end);
    }
    return false;
}

// Both ends of the hand-over's command line: the launcher writes the child's line, the child reads
// the removal marker and the launcher's handle back from its own raw command line.
#include <wchar.h>

#include "flow/flow.h"

static const WCHAR kMarker[] = L"Test";

// Longer than any real command line (at most 32767 characters), so an argument is never cut.
static const size_t kArgumentSize = 32768;

bool ComposeChildCommandLine(WCHAR* out, size_t size, const WCHAR* copyPath, HANDLE launcher) {
    int written = launcher
                      ? FormatText(out, size, L"\"%ls\" %ls %lu", copyPath, kMarker, (unsigned long)(ULONG_PTR)launcher)
                      : FormatText(out, size, L"\"%ls\" %ls", copyPath, kMarker);
    // A cut line would lose the marker and start the launch phase again.
    return written >= 0;
}

static bool IsBlank(WCHAR c) {
    return c == ' ' || c == '\t';
}

// Where the arguments begin. A line that starts with the module's own path, bare or quoted, is
// read so, blanks and all: unquoted program paths with blanks are common in shortcuts and
// uninstall entries, and a folder "My Test Dir" must not put "Test" among the arguments.
// Otherwise the run-time's rule: up to the first blank or tab outside double quotes.
static const WCHAR* SkipProgram(const WCHAR* line, const WCHAR* modulePath) {
    size_t length = wcslen(modulePath);
    if (length > 0) {
        const WCHAR* p = line;
        bool quoted = *p == '"';
        if (quoted) ++p;
        if (wcslen(p) >= length && SameUpToAsciiCase(p, modulePath, length)) {
            p += length;
            if (quoted && *p == '"') {
                ++p;
                quoted = false;
            }
            if (!quoted && (*p == '\0' || IsBlank(*p))) return p;
        }
    }
    bool quoted = false;
    const WCHAR* p = line;
    for (; *p; ++p) {
        if (*p == '"')
            quoted = !quoted;
        else if (!quoted && IsBlank(*p))
            break;
    }
    return p;
}

// Reads the next argument by the run-time's rules into out (size characters with the terminator)
// and returns where it ends, or NULL when none is left. Quotes group and are dropped; 2n
// backslashes before a quote give n backslashes and the quote counts as such, 2n+1 give n and a
// literal quote; other backslashes are literal; "" inside quotes is a literal quote and ends the
// quoting (msvcrt.dll's rule).
static const WCHAR* NextArgument(const WCHAR* p, WCHAR* out, size_t size) {
    while (IsBlank(*p)) ++p;
    if (*p == '\0') return NULL;
    size_t length = 0;
    bool quoted = false;
    for (;;) {
        size_t backslashes = 0;
        while (*p == '\\') {
            ++p;
            ++backslashes;
        }
        bool copy = true;
        if (*p == '"') {
            if (backslashes % 2 == 0) {
                if (quoted && p[1] == '"')
                    ++p;
                else
                    copy = false;
                quoted = !quoted;
            }
            backslashes /= 2;
        }
        for (; backslashes > 0; --backslashes)
            if (length + 1 < size) out[length++] = '\\';
        if (*p == '\0' || (!quoted && IsBlank(*p))) break;
        if (copy && length + 1 < size) out[length++] = *p;
        ++p;
    }
    out[length] = '\0';
    return p;
}

// A handle value as the launcher writes it: decimal digits only, at most 32 bits, not 0.
static HANDLE ParseHandle(const WCHAR* text) {
    DWORD value = 0;
    for (const WCHAR* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return NULL;
        // Past 32 bits is no handle of ours.
        if (__builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, (DWORD)(*p - '0'), &value))
            return NULL;
    }
    return (HANDLE)(ULONG_PTR)value;
}

bool FindRemovalMarker(const WCHAR* commandLine, const WCHAR* modulePath, HANDLE* launcher) {
    if (launcher) *launcher = NULL;
    if (!commandLine) return false;
    WCHAR argument[kArgumentSize];
    const WCHAR* p = SkipProgram(commandLine, modulePath);
    while ((p = NextArgument(p, argument, kArgumentSize)) != NULL) {
        if (wcscmp(argument, kMarker) != 0) continue;
        if (launcher && NextArgument(p, argument, kArgumentSize)) *launcher = ParseHandle(argument);
        return true;
    }
    return false;
}

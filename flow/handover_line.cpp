// Both ends of the hand-over's command line: the launcher writes the child's line, the child reads
// the removal marker and the launcher's handle back from its own raw command line.
#include <cstdio>
#include <cstring>

#include "flow/flow.h"

static const char kMarker[] = "Test";

// Longer than any real command line (at most 32767 characters), so an argument is never cut.
static char g_argument[32768];

bool ComposeChildCommandLine(char* out, size_t size, const char* copyPath, HANDLE launcher) {
    // Without a handle the format reads no number, and the one passed is left alone.
    int written = FormatText(out, size, launcher ? "\"%s\" %s %lu" : "\"%s\" %s", copyPath, kMarker,
                             (unsigned long)(ULONG_PTR)launcher);
    // A cut line would lose the marker and start the launch phase again.
    return written >= 0 && (size_t)written < size;
}

static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The drive letter and folder names may differ in case between the starter's line and the
// module's path: ASCII letters match either case, every other byte only itself.
static bool SameUpToAsciiCase(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = (char)(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = (char)(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Where the arguments begin. A line that starts with the module's own path, bare or quoted, is
// read so, blanks and all: unquoted program paths with blanks are common in shortcuts and
// uninstall entries, and a folder "My Test Dir" must not put "Test" among the arguments.
// Otherwise the run-time's rule: up to the first blank or tab outside double quotes.
static const char* SkipProgram(const char* line, const char* modulePath) {
    size_t length = modulePath ? strlen(modulePath) : 0;
    if (length > 0) {
        const char* p = line;
        bool quoted = *p == '"';
        if (quoted) ++p;
        if (strlen(p) >= length && SameUpToAsciiCase(p, modulePath, length)) {
            p += length;
            if (quoted && *p == '"') {
                ++p;
                quoted = false;
            }
            if (!quoted && (*p == '\0' || IsBlank(*p))) return p;
        }
    }
    bool quoted = false;
    const char* p = line;
    for (; *p; ++p) {
        if (*p == '"')
            quoted = !quoted;
        else if (!quoted && IsBlank(*p))
            break;
    }
    return p;
}

// Reads the next argument by the run-time's rules into g_argument and returns where it ends, or
// NULL when none is left. Quotes group and are dropped; 2n backslashes before a quote give n
// backslashes and the quote counts as such, 2n+1 give n and a literal quote; other backslashes
// are literal; "" inside quotes is a literal quote and ends the quoting (msvcrt.dll's rule).
static const char* NextArgument(const char* p) {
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
            if (length + 1 < sizeof g_argument) g_argument[length++] = '\\';
        if (*p == '\0' || (!quoted && IsBlank(*p))) break;
        if (copy && length + 1 < sizeof g_argument) g_argument[length++] = *p;
        ++p;
    }
    g_argument[length] = '\0';
    return p;
}

// A handle value as the launcher writes it: decimal digits only, at most 32 bits, not 0.
static HANDLE ParseHandle(const char* text) {
    DWORD value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return NULL;
        // Past 32 bits is no handle of ours.
        if (__builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, (DWORD)(*p - '0'), &value))
            return NULL;
    }
    return (HANDLE)(ULONG_PTR)value;
}

bool FindRemovalMarker(const char* commandLine, const char* modulePath, HANDLE* launcher) {
    if (launcher) *launcher = NULL;
    if (!commandLine) return false;
    const char* p = SkipProgram(commandLine, modulePath);
    while ((p = NextArgument(p)) != NULL) {
        if (strcmp(g_argument, kMarker) != 0) continue;
        if (launcher && NextArgument(p)) *launcher = ParseHandle(g_argument);
        return true;
    }
    return false;
}

// FormatText as the product calls it (msvcrt.dll's _vsnwprintf, without the toolchain's C99
// wrapper), run under Wine on the texts the product composes: a known folder at its longest
// (MAX_PATH - 1) with each fixed part after it in the removal's composed-path buffers, the
// temporary copy's name in the longest temporary folder taken, and the copy's command line at and
// past the end of the hand-over's 2048-character buffers, with names outside any code page. A
// composed text must come out whole when it fits, with its length returned; when it does not, the
// buffer must end in a NUL inside its size, nothing may be written past it, and the result must be
// -1, which is how the hand-over sees that its line was cut.
#include <string.h>
#include <wchar.h>

#include "platform/platform.h"

namespace {

const size_t kComposedPathChars = 400;  // removal/tree.h
const size_t kHandOverSize = 2048;      // kPathBufferSize, flow/flow.h
const size_t kGuard = 16;

int g_failures = 0;

void Fail(const char* row, const char* what) {
    printf("FAIL %s: %s\n", row, what);
    g_failures++;
}

// What a text was meant to be, built by hand; plain C so that nothing else of the run-time is linked
// in beside the formatting under test.
struct Text {
    WCHAR chars[2 * kHandOverSize];
    size_t size;
    Text() : size(0) {}
    void Add(const WCHAR* part, size_t length) {
        memcpy(chars + size, part, length * sizeof(WCHAR));
        size += length;
    }
    void Add(const WCHAR* part) { Add(part, wcslen(part)); }
    void Add(const Text& part) { Add(part.chars, part.size); }
};

// A folder path of the given length, "C:\abcdefghij\..." cut there (never ending in a separator).
Text Folder(size_t length) {
    Text folder;
    folder.Add(L"C:\\");
    // Letters outside every code page, so that a conversion on the way would show.
    while (folder.size < length) folder.Add(L"abc\u0417\u674e\u03c3ghij\\");
    folder.size = length;
    if (folder.chars[length - 1] == '\\') folder.chars[length - 1] = 'x';
    folder.chars[length] = '\0';
    return folder;
}

// Formats into a buffer of `size` with guard bytes after it, and checks the outcome against the
// text that was meant: whole when it fits, else cut at size - 1 and terminated there.
void Check(const char* row, size_t size, const Text& expected, int written, const WCHAR* area) {
    for (size_t i = size; i < size + kGuard; i++)
        if (area[i] != L'G') {
            Fail(row, "wrote past the end of the buffer");
            break;
        }
    if (written != (expected.size < size ? (int)expected.size : -1)) {
        printf("FAIL %s: returned %d for a text of %u\n", row, written, (unsigned)expected.size);
        g_failures++;
    }
    size_t kept = expected.size < size ? expected.size : size - 1;
    if (memcmp(area, expected.chars, kept * sizeof(WCHAR)) != 0) Fail(row, "the text differs from what was meant");
    if (area[kept] != '\0') Fail(row, "not terminated where the text ends");
    printf("ok   %s: %u of %u characters, returned %d\n", row, (unsigned)kept, (unsigned)expected.size, written);
}

// Guard characters everywhere, so that a write past the size given shows.
struct Buffer {
    WCHAR area[kHandOverSize + kGuard];
    Buffer() { wmemset(area, L'G', kHandOverSize + kGuard); }
};

// The removal's paths: removal/long_path.cpp writes each as "\\\\?\\%ls\\%ls", after a known folder
// of at most MAX_PATH - 1 characters, with room for the second terminator of the shell's list.
void RemovalPaths(void) {
    struct Row {
        const char* name;
        size_t folderLength;
        const WCHAR* below;
    };
    const Row rows[] = {
        {"maker folder", MAX_PATH - 1, L"Kestrune"},
        {"product folder", MAX_PATH - 1, L"Kestrune\\Orlavex"},
        {"Start-menu shortcut (the longest)", MAX_PATH - 1, L"Kestrune\\Orlavex\\Orlavex Free Image Editor.lnk"},
        {"Plus probe", MAX_PATH - 1, L"Kestrune\\Orlavex\\OrlavexPlus.exe"},
        {"UninstallFree.exe", MAX_PATH - 1, L"Kestrune\\Orlavex\\UninstallFree.exe"},
        {"desktop shortcut", MAX_PATH - 1, L"Orlavex Free Image Editor.lnk"},
        {"maker folder search", MAX_PATH - 1, L"Kestrune\\*"},
        // No known folder is this long: a list cut short must still end inside its buffer.
        {"a folder too long for the buffer", kComposedPathChars, L"Kestrune\\Orlavex"},
    };
    for (const Row& row : rows) {
        Buffer b;
        const Text folder = Folder(row.folderLength);
        int written = FormatText(b.area, kComposedPathChars, L"\\\\?\\%ls\\%ls", folder.chars, row.below);
        Text expected;
        expected.Add(L"\\\\?\\");
        expected.Add(folder);
        expected.Add(L"\\");
        expected.Add(row.below);
        Check(row.name, kComposedPathChars, expected, written, b.area);
        if (row.folderLength >= MAX_PATH) continue;
        if (expected.size + 1 >= kComposedPathChars)
            Fail(row.name, "a composed path leaves no room for the list's end");
    }
}

// The hand-over's command line (flow/handover_line.cpp): "\"<copy>\" Test <handle>" and without the
// handle, with copies
// whose paths make the line fit exactly, miss by one, and reach the path buffer's own limit.
void HandOverLines(void) {
    const unsigned long handle = 4294967295ul;  // the longest value the launcher can pass
    const size_t withHandle = wcslen(L"\"\" Test 4294967295");
    const size_t bare = wcslen(L"\"\" Test");
    struct Row {
        const char* name;
        bool handle;
        size_t pathLength;
    };
    const Row rows[] = {
        {"line with handle, exactly full", true, kHandOverSize - 1 - withHandle},
        {"line with handle, one too long", true, kHandOverSize - withHandle},
        {"line with handle, path at its own limit", true, kHandOverSize - 2},
        {"line without handle, exactly full", false, kHandOverSize - 1 - bare},
        {"line without handle, one too long", false, kHandOverSize - bare},
    };
    for (const Row& row : rows) {
        Buffer b;
        const Text path = Folder(row.pathLength);
        int written;
        Text expected;
        expected.Add(L"\"");
        expected.Add(path);
        expected.Add(L"\" Test");
        if (row.handle) {
            written = FormatText(b.area, kHandOverSize, L"\"%ls\" %ls %lu", path.chars, L"Test", handle);
            expected.Add(L" 4294967295");
        } else {
            written = FormatText(b.area, kHandOverSize, L"\"%ls\" %ls", path.chars, L"Test");
        }
        Check(row.name, kHandOverSize, expected, written, b.area);
        // flow/handover_line.cpp starts nothing when the line was cut; that test must see every cut.
        bool seenCut = written < 0 || (size_t)written >= kHandOverSize;
        if (seenCut != (expected.size >= kHandOverSize)) Fail(row.name, "a cut line is not told from a whole one");
    }
}

// The copy's name (flow/handover.cpp) in the longest temporary folder the hand-over takes
// (MAX_PATH - 14 characters with its backslash) and the largest number: it fits MAX_PATH.
void CopyName(void) {
    Buffer b;
    Text folder = Folder(MAX_PATH - 15);
    folder.Add(L"\\");
    folder.chars[folder.size] = '\0';
    int written = FormatText(b.area, kHandOverSize, L"%lsDel%X.tmp", folder.chars, 0xFFFFu);
    Text expected;
    expected.Add(folder);
    expected.Add(L"DelFFFF.tmp");
    Check("copy name in the longest temporary folder", kHandOverSize, expected, written, b.area);
    if (expected.size >= MAX_PATH) Fail("copy name in the longest temporary folder", "longer than MAX_PATH - 1");
}

}  // namespace

int main() {
    RemovalPaths();
    CopyName();
    HandOverLines();
    if (g_failures) printf("format_wine_test: %d failure(s)\n", g_failures);
    return g_failures ? 1 : 0;
}

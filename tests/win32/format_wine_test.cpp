// FormatText as the product calls it (msvcrt.dll's _vsnprintf, without the toolchain's C99
// wrapper), run under Wine on the texts the product composes: a known folder at its longest
// (MAX_PATH - 1) with each fixed part after it in the 460-byte buffers of the removal, the
// temporary copy's name in the longest temporary folder taken, and the copy's command line at and
// past the end of the hand-over's 2048-byte buffers. A composed text must come out whole when it
// fits, with its length returned; when it does not, the buffer must end in a NUL inside its size,
// nothing may be written past it, and the result must be -1, which is how the hand-over sees that
// its line was cut.
#include <string.h>

#include "platform/platform.h"

namespace {

const size_t kComposedPathSize = 460;  // removal/remove_product.cpp
const size_t kHandOverSize = 2048;     // kPathBufferSize, flow/flow.h
const size_t kGuard = 16;

int g_failures = 0;

void Fail(const char* row, const char* what) {
    printf("FAIL %s: %s\n", row, what);
    g_failures++;
}

// What a text was meant to be, built by hand; plain C so that nothing else of the run-time is linked
// in beside the formatting under test.
struct Text {
    char chars[2 * kHandOverSize];
    size_t size;
    Text() : size(0) {}
    void Add(const char* part, size_t length) {
        memcpy(chars + size, part, length);
        size += length;
    }
    void Add(const char* part) { Add(part, strlen(part)); }
    void Add(const Text& part) { Add(part.chars, part.size); }
};

// A folder path of the given length, "C:\abcdefghij\..." cut there (never ending in a separator).
Text Folder(size_t length) {
    Text folder;
    folder.Add("C:\\");
    while (folder.size < length) folder.Add("abcdefghij\\");
    folder.size = length;
    if (folder.chars[length - 1] == '\\') folder.chars[length - 1] = 'x';
    folder.chars[length] = '\0';
    return folder;
}

// Formats into a buffer of `size` with guard bytes after it, and checks the outcome against the
// text that was meant: whole when it fits, else cut at size - 1 and terminated there.
void Check(const char* row, size_t size, const Text& expected, int written, const char* area) {
    for (size_t i = size; i < size + kGuard; i++)
        if (area[i] != 'G') {
            Fail(row, "wrote past the end of the buffer");
            break;
        }
    if (written != (expected.size < size ? (int)expected.size : -1)) {
        char why[96];
        FormatText(why, sizeof why, "returned %d for a text of %u", written, (unsigned)expected.size);
        Fail(row, why);
    }
    size_t kept = expected.size < size ? expected.size : size - 1;
    if (memcmp(area, expected.chars, kept) != 0) Fail(row, "the text differs from what was meant");
    if (area[kept] != '\0') Fail(row, "not terminated where the text ends");
    printf("ok   %s: %u of %u characters, returned %d\n", row, (unsigned)kept, (unsigned)expected.size, written);
}

// Guard bytes everywhere, so that a write past the size given shows.
struct Buffer {
    char area[kHandOverSize + kGuard];
    Buffer() { memset(area, 'G', sizeof area); }
};

// The removal's paths: removal/remove_product.cpp writes each as a double-NUL list, "%s\\%s%c"
// with 0, after a known folder of at most MAX_PATH - 1 characters: that NUL and the formatting's
// own terminator end the list twice.
void RemovalPaths(void) {
    struct Row {
        const char* name;
        size_t folderLength;
        const char* below;
    };
    const Row rows[] = {
        {"maker folder", MAX_PATH - 1, "Kestrune"},
        {"product folder", MAX_PATH - 1, "Kestrune\\Orlavex"},
        {"Start-menu shortcut (the longest)", MAX_PATH - 1, "Kestrune\\Orlavex\\Orlavex Free Image Editor.lnk"},
        {"Plus probe", MAX_PATH - 1, "Kestrune\\Orlavex\\OrlavexPlus.exe"},
        {"UninstallFree.exe", MAX_PATH - 1, "Kestrune\\Orlavex\\UninstallFree.exe"},
        {"desktop shortcut", MAX_PATH - 1, "Orlavex Free Image Editor.lnk"},
        {"maker folder search", MAX_PATH - 1, "Kestrune\\*.*"},
        // No known folder is this long: a list cut short must still end inside its buffer.
        {"a folder too long for the buffer", kComposedPathSize, "Kestrune\\Orlavex"},
    };
    for (const Row& row : rows) {
        Buffer b;
        const Text folder = Folder(row.folderLength);
        int written = FormatText(b.area, kComposedPathSize, "%s\\%s%c", folder.chars, row.below, 0);
        Text expected;
        expected.Add(folder);
        expected.Add("\\");
        expected.Add(row.below);
        expected.Add("", 1);
        Check(row.name, kComposedPathSize, expected, written, b.area);
        if (row.folderLength >= MAX_PATH) continue;
        if (expected.size >= kComposedPathSize) Fail(row.name, "a composed path does not fit its buffer");
        if (b.area[expected.size] != '\0') Fail(row.name, "the list lacks its second NUL");
    }
}

// The hand-over's command line (flow/handover_line.cpp): "\"<copy>\" Test <handle>" and without the
// handle, with copies
// whose paths make the line fit exactly, miss by one, and reach the path buffer's own limit.
void HandOverLines(void) {
    const unsigned long handle = 4294967295ul;  // the longest value the launcher can pass
    const size_t withHandle = strlen("\"\" Test 4294967295");
    const size_t bare = strlen("\"\" Test");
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
        expected.Add("\"");
        expected.Add(path);
        expected.Add("\" Test");
        if (row.handle) {
            written = FormatText(b.area, kHandOverSize, "\"%s\" %s %lu", path.chars, "Test", handle);
            expected.Add(" 4294967295");
        } else {
            written = FormatText(b.area, kHandOverSize, "\"%s\" %s", path.chars, "Test");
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
    folder.Add("\\");
    folder.chars[folder.size] = '\0';
    int written = FormatText(b.area, kHandOverSize, "%sDel%X.tmp", folder.chars, 0xFFFFu);
    Text expected;
    expected.Add(folder);
    expected.Add("DelFFFF.tmp");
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

// Which entries the shell's delete cannot name: it takes plain paths, which Win32 rewrites, in
// buffers of MAX_PATH characters. Those go by their exact "\\?\" paths before it is called.
#include "removal/tree.h"

// The device a name stands for outside the "\\?\" form: its part before any extension, blanks
// after it ignored, in either case.
static bool IsDeviceName(const WCHAR* name) {
    size_t base = 0;
    while (name[base] != '\0' && name[base] != '.') ++base;
    while (base > 0 && name[base - 1] == ' ') --base;
    static const WCHAR* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL"};
    const size_t kDeviceCount = sizeof kDevices / sizeof kDevices[0];
    for (size_t i = 0; base == 3 && i < kDeviceCount; ++i)
        if (SameUpToAsciiCase(name, kDevices[i], 3)) return true;
    bool numbered = base == 4 && (SameUpToAsciiCase(name, L"COM", 3) || SameUpToAsciiCase(name, L"LPT", 3));
    // Windows takes the superscript digits one to three for a device's number as well.
    WCHAR number = name[3];
    return numbered && ((number >= '1' && number <= '9') || number == 0xB9 || number == 0xB2 || number == 0xB3);
}

bool ShellCannotName(const WCHAR* name, size_t length) {
    size_t last = 0;
    while (name[last] != '\0') ++last;
    bool trailing = last > 0 && (name[last - 1] == '.' || name[last - 1] == ' ');
    // The plain path, a separator and a pattern or name after it, and the terminator.
    bool tooLong = length - kLongPrefixChars + 3 > MAX_PATH;
    return trailing || tooLong || IsDeviceName(name);
}

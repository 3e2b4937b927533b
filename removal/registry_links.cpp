// The shell's key delete goes through registry links and deletes what they point to: another
// vendor's key, another product's entry. So every link in a tree of keys is removed as a link
// first. Only NtDeleteKey on the link opened as itself removes the link and leaves its target;
// RegDeleteKeyA follows the link and deletes the target when it has no subkeys. Keys are named in
// the wide forms: a narrow name can be best-fitted ('\u03c3' as 's') to a sibling's.
#include "removal/tree.h"

typedef LONG(WINAPI* DeleteKeyFn)(HANDLE);

// A key name (at most 255 characters) and its NUL.
static const DWORD kKeyNameSize = 256;

// Links one walk may remove. A program that makes a link again as fast as it goes would keep the
// walk going for ever; past this many the tree counts as holding a link. Plain keys never count:
// a tree of them is searched to its end, however large.
static const int kMostLinks = 4096;

// Windows nests keys at most 512 levels deep. Wine nests them deeper, where the walk's frames
// would outgrow the stack: a tree deeper than this counts as not searched.
static const int kDeepestKey = 512;

// The named key of parent, opened as itself, depth levels below the walk's first key: a link is
// removed, any other key searched. False when a link stays or a key cannot be told from a link or
// searched to its end. *gone tells that it was a link and is now gone, so that the next key has
// moved into its place. *linksLeft counts down the links the walk may still remove.
static bool WalkKey(HKEY parent, const WCHAR* name, int depth, int* linksLeft, bool* gone) {
    HKEY key;
    if (depth > kDeepestKey ||
        RegOpenKeyExW(parent, name, REG_OPTION_OPEN_LINK, KEY_READ | DELETE, &key) != ERROR_SUCCESS)
        return false;
    // A link is a key that, opened as itself, holds a REG_LINK value of this name; a value of any
    // other type by that name is an ordinary value of an ordinary key.
    DWORD type = REG_NONE;
    LSTATUS why = RegQueryValueExW(key, L"SymbolicLinkValue", NULL, &type, NULL, NULL);
    bool link = why == ERROR_SUCCESS && type == REG_LINK;
    bool clean = why == ERROR_SUCCESS || why == ERROR_FILE_NOT_FOUND;
    if (link) {
        DeleteKeyFn deleteKey;
        clean = --*linksLeft >= 0 && FindSystemCall("ntdll.dll", "NtDeleteKey", &deleteKey) && deleteKey(key) == 0;
    }
    WCHAR sub[kKeyNameSize];
    for (DWORD index = 0; clean && !link;) {
        DWORD length = kKeyNameSize;
        why = RegEnumKeyExW(key, index, sub, &length, NULL, NULL, NULL, NULL);
        if (why == ERROR_NO_MORE_ITEMS) break;
        bool subGone = false;
        clean = why == ERROR_SUCCESS && WalkKey(key, sub, depth + 1, linksLeft, &subGone);
        if (!subGone) ++index;
    }
    RegCloseKey(key);
    if (link && clean) {
        // A link counts as removed only when it is really gone.
        why = RegOpenKeyExW(parent, name, REG_OPTION_OPEN_LINK, KEY_READ, &key);
        if (why == ERROR_SUCCESS) RegCloseKey(key);
        clean = *gone = why == ERROR_FILE_NOT_FOUND;
    }
    return clean;
}

bool RemoveKeyLinks(HKEY parent, const WCHAR* subkey) {
    int linksLeft = kMostLinks;
    bool gone = false;
    return WalkKey(parent, subkey, 0, &linksLeft, &gone);
}

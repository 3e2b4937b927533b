// The shell's key delete goes through registry links and deletes what they point to: another
// vendor's key, another product's entry. So every link in a tree of keys is removed as a link
// first. Only NtDeleteKey on the link opened as itself removes the link and leaves its target;
// RegDeleteKeyA follows the link and deletes the target when it has no subkeys. Keys are named in
// the wide forms: a narrow name can be best-fitted ('\u03c3' as 's') to a sibling's.
#include "removal/removal.h"

typedef LONG(WINAPI* DeleteKeyFn)(HANDLE);

// A key name (at most 255 characters) and its NUL.
static const DWORD kKeyNameSize = 256;

// Keys one walk may open. A program that re-creates a link as fast as it goes (or keeps adding
// keys) would keep the walk going for ever; past this the tree counts as holding a link.
static const int kMostKeys = 4096;
static int g_keysLeft;

// The named key of parent, opened as itself: a link is removed, any other key searched. False
// when a link stays or a key cannot be told from a link or searched to its end. *gone tells that
// it was a link and is now gone, so that the next key has moved into its place.
static bool WalkKey(HKEY parent, const WCHAR* name, bool* gone) {
    HKEY key;
    if (--g_keysLeft < 0 || RegOpenKeyExW(parent, name, REG_OPTION_OPEN_LINK, KEY_READ | DELETE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    LSTATUS why = RegQueryValueExW(key, L"SymbolicLinkValue", NULL, &type, NULL, NULL);
    bool link = why == ERROR_SUCCESS && type == REG_LINK;
    bool clean = why == ERROR_FILE_NOT_FOUND;
    if (link) {
        DeleteKeyFn deleteKey = (DeleteKeyFn)(void (*)(void))SystemExport("ntdll.dll", "NtDeleteKey");
        clean = deleteKey && deleteKey(key) == 0;
    }
    WCHAR sub[kKeyNameSize];
    for (DWORD index = 0; clean && !link;) {
        DWORD length = kKeyNameSize;
        why = RegEnumKeyExW(key, index, sub, &length, NULL, NULL, NULL, NULL);
        if (why == ERROR_NO_MORE_ITEMS) break;
        bool subGone = false;
        clean = why == ERROR_SUCCESS && WalkKey(key, sub, &subGone);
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
    bool gone = false;
    g_keysLeft = kMostKeys;
    return WalkKey(parent, subkey, &gone);
}

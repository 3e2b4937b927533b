// The shell's key delete goes through registry links and deletes what they point to: another
// vendor's key, another product's entry. So every link in a tree of keys is removed as a link
// first. Only NtDeleteKey on the link opened as itself removes the link and leaves its target;
// RegDeleteKeyA follows the link and deletes the target when it has no subkeys.
#include "removal/removal.h"

typedef LONG(WINAPI* DeleteKeyFn)(HANDLE);

// A key name (at most 255 characters) and its NUL.
static const DWORD kKeyNameSize = 256;

// The named key of parent, opened as itself: a link is removed, any other key searched. False
// when a link stays or a key cannot be told from a link or searched to its end. *gone tells that
// it was a link and is now gone, so that the next key has moved into its place.
static bool WalkKey(HKEY parent, const char* name, bool* gone) {
    HKEY key;
    if (RegOpenKeyExA(parent, name, REG_OPTION_OPEN_LINK, KEY_READ | DELETE, &key) != ERROR_SUCCESS) return false;
    DWORD type = REG_NONE;
    LSTATUS why = RegQueryValueExA(key, "SymbolicLinkValue", NULL, &type, NULL, NULL);
    bool link = why == ERROR_SUCCESS && type == REG_LINK;
    bool clean = why == ERROR_FILE_NOT_FOUND;
    if (link) {
        DeleteKeyFn deleteKey = (DeleteKeyFn)(void (*)(void))SystemExport("ntdll.dll", "NtDeleteKey");
        clean = deleteKey && deleteKey(key) == 0;
    }
    char sub[kKeyNameSize];
    for (DWORD index = 0; clean && !link;) {
        DWORD length = kKeyNameSize;
        why = RegEnumKeyExA(key, index, sub, &length, NULL, NULL, NULL, NULL);
        if (why == ERROR_NO_MORE_ITEMS) break;
        bool subGone = false;
        // A name the narrow form cannot give exactly does not open: the tree is kept.
        clean = why == ERROR_SUCCESS && WalkKey(key, sub, &subGone);
        if (!subGone) ++index;
    }
    RegCloseKey(key);
    if (link && clean) {
        // A link counts as removed only when it is really gone.
        why = RegOpenKeyExA(parent, name, REG_OPTION_OPEN_LINK, KEY_READ, &key);
        if (why == ERROR_SUCCESS) RegCloseKey(key);
        clean = *gone = why == ERROR_FILE_NOT_FOUND;
    }
    return clean;
}

bool RemoveKeyLinks(HKEY parent, const char* subkey) {
    bool gone = false;
    return WalkKey(parent, subkey, &gone);
}

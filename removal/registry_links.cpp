// The shell's key delete goes through registry links and deletes what they point to: another
// vendor's key, another product's entry. So every link in a tree of keys is removed as a link
// first. Only NtDeleteKey on the link opened as itself removes the link and leaves its target;
// RegDeleteKeyA follows the link and deletes the target when it has no subkeys.
#include "removal/removal.h"

typedef LONG(WINAPI* DeleteKeyFn)(HANDLE);

// A key name (at most 255 characters) and its NUL.
static const DWORD kKeyNameSize = 256;

static DWORD FailureOrDefault(LSTATUS why) {
    return why != ERROR_SUCCESS ? (DWORD)why : ERROR_ACCESS_DENIED;
}

// Removes the link opened as itself; it counts as removed only when it is really gone.
static DWORD RemoveKeyLink(HKEY parent, const char* name, HKEY link) {
    DeleteKeyFn deleteKey = (DeleteKeyFn)(void (*)(void))SystemExport("ntdll.dll", "NtDeleteKey");
    if (!deleteKey || deleteKey(link) != 0) return ERROR_ACCESS_DENIED;
    HKEY again;
    LSTATUS why = RegOpenKeyExA(parent, name, REG_OPTION_OPEN_LINK, KEY_READ, &again);
    if (why == ERROR_FILE_NOT_FOUND) return 0;
    if (why == ERROR_SUCCESS) RegCloseKey(again);
    return ERROR_ACCESS_DENIED;
}

// The named key of parent, opened as itself: a link is removed, any other key searched. *gone
// tells that it was a link and is now gone, so the next key has moved into its place.
static DWORD WalkKey(HKEY parent, const char* name, bool* gone) {
    HKEY key;
    LSTATUS why = RegOpenKeyExA(parent, name, REG_OPTION_OPEN_LINK, KEY_READ | DELETE, &key);
    if (why != ERROR_SUCCESS) return FailureOrDefault(why);
    DWORD type = REG_NONE, failure = 0;
    why = RegQueryValueExA(key, "SymbolicLinkValue", NULL, &type, NULL, NULL);
    if (why == ERROR_SUCCESS && type == REG_LINK) {
        failure = RemoveKeyLink(parent, name, key);
        *gone = failure == 0;
    } else if (why != ERROR_FILE_NOT_FOUND) {
        failure = FailureOrDefault(why);  // a key that cannot be told from a link
    } else {
        char sub[kKeyNameSize];
        for (DWORD index = 0; failure == 0;) {
            DWORD length = kKeyNameSize;
            why = RegEnumKeyExA(key, index, sub, &length, NULL, NULL, NULL, NULL);
            if (why == ERROR_NO_MORE_ITEMS) break;
            bool subGone = false;
            // A name the narrow form cannot give exactly does not open: the tree is kept.
            failure = why != ERROR_SUCCESS ? FailureOrDefault(why) : WalkKey(key, sub, &subGone);
            if (!subGone) ++index;
        }
    }
    RegCloseKey(key);
    return failure;
}

DWORD RemoveKeyLinks(HKEY parent, const char* subkey) {
    bool gone = false;
    return WalkKey(parent, subkey, &gone);
}

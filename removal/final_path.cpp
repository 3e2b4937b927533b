// Where an open entry really is, so that a file that leads elsewhere is told before anything goes.
// Wine shows a link to a file as an ordinary file (no reparse mark), and deleting it deletes what
// it points to; what gives it away is where it leads: opened as itself, its final path is not its
// own place in the tree. Windows marks every link, and opens the link itself here, so this finds
// nothing more there.
#include <string.h>

#include "removal/tree.h"

// NtQueryObject of ntdll: the name of an object, here the path of an open file.
typedef LONG(WINAPI* QueryObjectFn)(HANDLE, DWORD, LPVOID, DWORD, LPDWORD);
static const DWORD kObjectNameInformation = 1;

// The object's name as ntdll gives it: a counted string whose letters follow it in the buffer.
struct ObjectName {
    WORD length;  // in bytes
    WORD room;
    WCHAR* letters;
};

// Wine's final path fails (ERROR_MORE_DATA, whatever the buffer) for paths of MAX_PATH characters
// or more, and calls the object's name with a buffer of that size; the name asked for directly has
// no such limit. Under Wine it is "\??\C:\..."; it counts here only in that form, taken as the
// "\\?\" path it is (Windows names a device there, never needed: its final path has no limit).
static DWORD LongFinalPath(HANDLE entry, WCHAR* out) {
    QueryObjectFn queryObject;
    if (!FindSystemCall("ntdll.dll", "NtQueryObject", &queryObject)) return 0;
    static ObjectName name[kLongPathChars * sizeof(WCHAR) / sizeof(ObjectName) + 1];
    DWORD returned = 0;
    if (queryObject(entry, kObjectNameInformation, name, sizeof name, &returned) != 0) return 0;
    DWORD length = name->length / sizeof(WCHAR);
    const WCHAR* letters = name->letters;
    if (length < kLongPrefixChars || length >= kLongPathChars || memcmp(letters, L"\\??\\", 4 * sizeof(WCHAR)) != 0)
        return 0;
    memcpy(out, kLongPathPrefix, kLongPrefixChars * sizeof(WCHAR));
    memcpy(out + kLongPrefixChars, letters + kLongPrefixChars, (length - kLongPrefixChars) * sizeof(WCHAR));
    out[length] = '\0';
    return length;
}

// The final path of the open entry into out (kLongPathChars characters): its length, 0 when it
// cannot be learnt. The DOS form was the cheapest under Wine. A length without a path written is
// no answer: out would still hold an earlier one.
static DWORD FinalPath(GetFinalPathFn finalPathOf, HANDLE entry, WCHAR* out) {
    out[0] = '\0';
    DWORD length = finalPathOf(entry, out, kLongPathChars, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length < kLongPathChars && out[0] != '\0') return length;
    return GetLastError() == ERROR_MORE_DATA ? LongFinalPath(entry, out) : 0;
}

bool LearnTreePlace(const WCHAR* path, size_t length, TreePlace* tree) {
    tree->rootLength = length;
    tree->rootFinalLength = 0;
    if (!FindKernelCall("GetFinalPathNameByHandleW", &tree->finalPathOf)) return true;
    // Attribute access is all the call needs: the folder itself is not to be deleted here.
    HANDLE root = OpenAsItself(path, FILE_READ_ATTRIBUTES);
    if (root == INVALID_HANDLE_VALUE) return false;
    tree->rootFinalLength = FinalPath(tree->finalPathOf, root, tree->rootFinal);
    CloseHandle(root);
    return tree->rootFinalLength != 0;
}

bool LearnFolderPlace(const WCHAR* path, size_t length, TreePlace* folder) {
    WCHAR folderPath[kComposedPathChars];
    size_t folderLength = length;
    while (folderLength > 0 && path[folderLength] != '\\') --folderLength;
    if (folderLength >= kComposedPathChars) return false;
    memcpy(folderPath, path, folderLength * sizeof(WCHAR));
    folderPath[folderLength] = '\0';
    return LearnTreePlace(folderPath, folderLength, folder);
}

// Whether final (finalLength characters) names the rest of a path (restLength characters), part by
// part: each part itself, in the case it is stored in (our own names may be stored in another), or,
// as Wine gives every final path, without its trailing dots and blanks. A part so shortened names an
// entry in the same folder of the tree, which goes with it: never one outside.
static bool NamesRest(const WCHAR* final, size_t finalLength, const WCHAR* rest, size_t restLength) {
    size_t f = 0, r = 0;
    while (r < restLength) {
        size_t partEnd = r;
        while (partEnd < restLength && rest[partEnd] != '\\') ++partEnd;
        size_t trimmed = partEnd;
        while (trimmed > r && (rest[trimmed - 1] == '.' || rest[trimmed - 1] == ' ')) --trimmed;
        size_t finalEnd = f;
        while (finalEnd < finalLength && final[finalEnd] != '\\') ++finalEnd;
        size_t finalPart = finalEnd - f;
        bool same = (finalPart == partEnd - r || (finalPart == trimmed - r && trimmed > r)) &&
                    SameUpToAsciiCase(final + f, rest + r, finalPart);
        if (!same) return false;
        f = finalEnd;
        r = partEnd;
        if (r < restLength) {  // both at a separator
            if (f >= finalLength) return false;
            ++f;
            ++r;
        }
    }
    return f == finalLength;
}

bool LeadsOutOfTree(const TreePlace* tree, HANDLE entry, const WCHAR* path, size_t length) {
    if (!tree->finalPathOf) return false;
    WCHAR final[kLongPathChars];
    DWORD finalLength = FinalPath(tree->finalPathOf, entry, final);
    return finalLength <= tree->rootFinalLength ||
           memcmp(final, tree->rootFinal, tree->rootFinalLength * sizeof(WCHAR)) != 0 ||
           !NamesRest(final + tree->rootFinalLength, finalLength - tree->rootFinalLength, path + tree->rootLength,
                      length - tree->rootLength);
}

// Wine shows a link to a file as an ordinary file (no reparse mark), and deleting it deletes what
// it points to; what gives it away is where it leads: opened as itself, its final path is not its
// own place in the tree. Windows marks every link, and opens the link itself here, so this finds
// nothing more there.
#include <string.h>

#include "removal/tree.h"

HANDLE OpenAsItself(const WCHAR* path, DWORD access) {
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
}

// The final path of the open entry into out (kLongPathChars characters): its length, 0 when it
// cannot be learnt. The DOS form was the cheapest under Wine. A length without a path written is
// no answer: out would still hold an earlier one.
static DWORD FinalPath(GetFinalPathFn finalPathOf, HANDLE entry, WCHAR* out) {
    out[0] = '\0';
    DWORD length = finalPathOf(entry, out, kLongPathChars, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    return length < kLongPathChars && out[0] != '\0' ? length : 0;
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

// Below the tree the final path gives each name as it is stored, and our own names may be stored in
// another case: the file system's comparison tells whether it is still the same place.
bool LeadsOutOfTree(const TreePlace* tree, HANDLE entry, const WCHAR* path, size_t length) {
    if (!tree->finalPathOf) return false;
    WCHAR final[kLongPathChars];
    DWORD finalLength = FinalPath(tree->finalPathOf, entry, final);
    size_t rest = length - tree->rootLength;
    return finalLength == 0 || finalLength != tree->rootFinalLength + rest ||
           memcmp(final, tree->rootFinal, tree->rootFinalLength * sizeof(WCHAR)) != 0 ||
           !SameUpToAsciiCase(final + tree->rootFinalLength, path + tree->rootLength, rest);
}

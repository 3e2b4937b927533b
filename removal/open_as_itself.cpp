// The one way the removal opens an entry it checks or deletes: as itself, never what a link
// points to.
#include "removal/tree.h"

HANDLE OpenAsItself(const WCHAR* path, DWORD access) {
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
}

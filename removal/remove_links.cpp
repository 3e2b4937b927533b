// The shell's tree delete goes through folder links and deletes what they point to: the user's
// files, or another product when a link leads back into the maker's folder. So every link in a
// tree is removed as a link first; on Windows RemoveDirectoryA and DeleteFileA on a link remove the
// link, never its target.
#include <cstring>

#include "removal/removal.h"

static DWORD FailureOrDefault(DWORD why) {
    return why != 0 ? why : ERROR_ACCESS_DENIED;
}

// Removes one link; it counts as removed only when it is really gone (Wine, for one, keeps a
// folder link that it was asked to remove).
static DWORD RemoveLink(const char* path, DWORD attributes) {
    BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryA(path) : DeleteFileA(path);
    if (!removed) return FailureOrDefault(GetLastError());
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) return ERROR_ACCESS_DENIED;
    return 0;
}

// path holds a folder of `length` characters in a buffer of MAX_PATH; entries are appended to it
// in place and cut off again, so the walk needs no buffer per level.
static DWORD WalkFolder(char* path, size_t length) {
    static const char kAll[] = "\\*.*";
    if (length + sizeof kAll > MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
    memcpy(path + length, kAll, sizeof kAll);
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path, &entry);
    path[length] = '\0';
    if (search == INVALID_HANDLE_VALUE) {
        DWORD why = GetLastError();
        // No entry at all (not even the dots) is an empty folder; anything else is unknown ground.
        return why == ERROR_FILE_NOT_FOUND ? 0 : FailureOrDefault(why);
    }
    DWORD failure = 0;
    for (;;) {
        if (!IsDotEntry(entry.cFileName)) {
            size_t nameLength = strlen(entry.cFileName);
            if (length + 1 + nameLength >= MAX_PATH) {
                failure = ERROR_FILENAME_EXCED_RANGE;
                break;
            }
            path[length] = '\\';
            memcpy(path + length + 1, entry.cFileName, nameLength + 1);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                failure = RemoveLink(path, entry.dwFileAttributes);
            else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                failure = WalkFolder(path, length + 1 + nameLength);
            path[length] = '\0';
            // The first link that stays keeps the whole tree: nothing more is changed in it.
            if (failure) break;
        }
        if (!FindNextFileA(search, &entry)) {
            DWORD why = GetLastError();
            if (why != ERROR_NO_MORE_FILES) failure = FailureOrDefault(why);  // broke off: not all seen
            break;
        }
    }
    FindClose(search);
    return failure;
}

DWORD RemoveLinks(const char* folder) {
    char path[MAX_PATH];
    size_t length = strlen(folder);
    if (length >= sizeof path) return ERROR_FILENAME_EXCED_RANGE;
    memcpy(path, folder, length + 1);
    return WalkFolder(path, length);
}

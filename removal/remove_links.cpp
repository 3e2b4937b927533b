// The shell's tree delete goes through folder links and deletes what they point to: the user's
// files, or another product when a link leads back into the maker's folder. So every link in a
// tree is removed as a link first; on Windows RemoveDirectoryA and DeleteFileA on a link remove the
// link, never its target.
#include <cstring>

#include "removal/removal.h"

// "\\?\" and a path of up to MAX_PATH, as the final-path call writes it.
static const DWORD kFinalPathSize = 2 * MAX_PATH;

typedef DWORD(WINAPI* GetFinalPathFn)(HANDLE, LPSTR, DWORD, DWORD);

// Where the tree really is. Wine shows a link to a file as an ordinary file (no reparse mark), and
// deleting it deletes what it points to; what gives it away is where it leads: opened as itself,
// its final path is not its own place in the tree. Windows marks every link, and opens the link
// itself here, so this finds nothing more there.
struct Origin {
    GetFinalPathFn finalPathOf;  // NULL where the system lacks the call, and has no file links
    char finalPath[kFinalPathSize];
    size_t length;  // of the tree's path as the walk writes it
};

static bool FinalPath(GetFinalPathFn finalPathOf, const char* path, char* out, DWORD size) {
    HANDLE entry = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (entry == INVALID_HANDLE_VALUE) return false;
    DWORD length = finalPathOf(entry, out, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(entry);
    return length > 0 && length < size;
}

// False when the tree's own final path cannot be learnt: then its files cannot be told from links.
static bool FindOrigin(const char* folder, Origin* origin) {
    origin->length = strlen(folder);
    origin->finalPath[0] = '\0';
    origin->finalPathOf = (GetFinalPathFn)(void (*)(void))KernelExport("GetFinalPathNameByHandleA");
    return !origin->finalPathOf || FinalPath(origin->finalPathOf, folder, origin->finalPath, kFinalPathSize);
}

// A file that leads elsewhere than its place in the tree; one that cannot be told counts so too.
static bool LeadsElsewhere(const Origin* origin, const char* path) {
    if (!origin->finalPathOf) return false;
    char finalPath[kFinalPathSize];
    if (!FinalPath(origin->finalPathOf, path, finalPath, sizeof finalPath)) return true;
    size_t rootLength = strlen(origin->finalPath);
    return strncmp(finalPath, origin->finalPath, rootLength) != 0 ||
           strcmp(finalPath + rootLength, path + origin->length) != 0;
}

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
static DWORD WalkFolder(const Origin* origin, char* path, size_t length) {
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
                failure = WalkFolder(origin, path, length + 1 + nameLength);
            else if (LeadsElsewhere(origin, path))
                failure = ERROR_CANT_ACCESS_FILE;  // a link that cannot be removed as one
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

bool LeadsOutOfPlace(const char* path) {
    char folder[MAX_PATH];
    const char* name = strrchr(path, '\\');
    size_t length = name ? (size_t)(name - path) : 0;
    if (length == 0 || length >= sizeof folder) return false;
    memcpy(folder, path, length);
    folder[length] = '\0';
    Origin origin;
    // A folder whose own place cannot be learnt cannot vouch for the file either.
    if (!FindOrigin(folder, &origin)) return true;
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES && LeadsElsewhere(&origin, path);
}

DWORD RemoveLinks(const char* folder) {
    char path[MAX_PATH];
    size_t length = strlen(folder);
    if (length >= sizeof path) return ERROR_FILENAME_EXCED_RANGE;
    memcpy(path, folder, length + 1);
    Origin origin;
    if (!FindOrigin(path, &origin)) return ERROR_CANT_ACCESS_FILE;
    return WalkFolder(&origin, path, length);
}

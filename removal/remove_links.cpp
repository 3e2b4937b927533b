// The shell's tree delete goes through folder links and deletes what they point to: the user's
// files, or another product when a link leads back into the maker's folder. So every link in a
// tree is removed as a link first; on Windows RemoveDirectoryW and DeleteFileW on a link remove the
// link, never its target. The walk names every entry by its "\\?\" path, so that a name the code
// page lacks, a name Win32 would rewrite, or a depth past MAX_PATH is walked like any other.
#include "removal/removal.h"

typedef DWORD(WINAPI* GetFinalPathFn)(HANDLE, LPWSTR, DWORD, DWORD);

// Where the tree really is. Wine shows a link to a file as an ordinary file (no reparse mark), and
// deleting it deletes what it points to; what gives it away is where it leads: opened as itself,
// its final path is not its own place in the tree. Windows marks every link, and opens the link
// itself here, so this finds nothing more there.
static GetFinalPathFn g_finalPathOf;  // NULL where the system lacks the call, and has no file links
static WCHAR g_rootFinal[kWidePathChars], g_entryFinal[kWidePathChars];
static DWORD g_rootFinalLength;
static size_t g_rootLength;  // of the tree's path in g_widePath

// The final path's length, 0 when it cannot be learnt. Attribute access is all the call needs, and
// the DOS form was the cheapest under Wine. A length without a path written is no answer: the
// buffer would still hold an earlier place.
static DWORD FinalPath(WCHAR* out) {
    HANDLE entry = CreateFileW(g_widePath, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (entry == INVALID_HANDLE_VALUE) return 0;
    out[0] = '\0';
    DWORD length = g_finalPathOf(entry, out, kWidePathChars, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(entry);
    return length < kWidePathChars && out[0] != '\0' ? length : 0;
}

// The tree is g_widePath's first `length` characters, terminated there. False when its own final
// path cannot be learnt: then its files cannot be told from links.
static bool FindOrigin(size_t length) {
    g_rootLength = length;
    g_finalPathOf = (GetFinalPathFn)(void (*)(void))KernelExport("GetFinalPathNameByHandleW");
    return !g_finalPathOf || (g_rootFinalLength = FinalPath(g_rootFinal)) != 0;
}

// A file (g_widePath, length characters) that leads elsewhere than its place in the tree: its
// final path must be the tree's followed by the rest of its path, letter for letter. One that
// cannot be told counts as leading elsewhere.
static bool LeadsElsewhere(size_t length) {
    if (!g_finalPathOf) return false;
    DWORD finalLength = FinalPath(g_entryFinal);
    size_t rest = length - g_rootLength;
    return finalLength == 0 || finalLength != g_rootFinalLength + rest ||
           memcmp(g_entryFinal, g_rootFinal, g_rootFinalLength * sizeof(WCHAR)) != 0 ||
           memcmp(g_entryFinal + g_rootFinalLength, g_widePath + g_rootLength, rest * sizeof(WCHAR)) != 0;
}

// Removes one link; it counts as removed only when it is really gone (Wine, for one, keeps a
// folder link that it was asked to remove).
static DWORD RemoveLink(DWORD attributes) {
    BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(g_widePath) : DeleteFileW(g_widePath);
    if (!removed) return FailureOrDefault(GetLastError());
    if (GetFileAttributesW(g_widePath) != INVALID_FILE_ATTRIBUTES) return kLinkStaysFailure;
    return 0;
}

// Every level of the walk adds at least a separator and a letter to the path: no tree can be
// deeper than this within the longest path.
static const size_t kDeepest = kWidePathChars / 2;
static HANDLE g_searches[kDeepest];
static size_t g_levelLengths[kDeepest];

// Opens the search of the folder in g_widePath (length characters): 0 with its first entry,
// kNoEntry when it has none (not even the dots), or why not.
static const DWORD kNoEntry = ERROR_FILE_NOT_FOUND;
static DWORD OpenSearch(size_t length, WIN32_FIND_DATAW* entry, HANDLE* search) {
    // Room for a separator, the longest name a search gives and the terminator.
    if (length + 1 + MAX_PATH >= kWidePathChars) return ERROR_FILENAME_EXCED_RANGE;
    g_widePath[length] = '\\';
    g_widePath[length + 1] = '*';
    g_widePath[length + 2] = '\0';
    *search = FindFirstEntry(g_widePath, entry);
    g_widePath[length] = '\0';
    if (*search != INVALID_HANDLE_VALUE) return 0;
    DWORD why = GetLastError();
    return why == kNoEntry ? why : FailureOrDefault(why);
}

// Walks the tree in g_widePath (length characters) level by level, without recursion: a tree
// as deep as a path can be needs no stack. Each entry is appended to the path in place and cut
// off again.
static DWORD WalkTree(size_t length) {
    WIN32_FIND_DATAW entry;
    int depth = 0;
    g_levelLengths[0] = length;
    DWORD failure = OpenSearch(length, &entry, &g_searches[0]);
    if (failure) return failure == kNoEntry ? 0 : failure;
    for (;;) {
        length = g_levelLengths[depth];
        if (!IsDotEntry(entry.cFileName)) {
            g_widePath[length] = '\\';
            size_t end = length + 1;
            for (const WCHAR* letter = entry.cFileName; (g_widePath[end] = *letter) != '\0'; ++letter) ++end;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                failure = RemoveLink(entry.dwFileAttributes);
            } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                failure = OpenSearch(end, &entry, &g_searches[depth + 1]);
                if (failure == 0) {
                    g_levelLengths[++depth] = end;
                    continue;
                }
                if (failure == kNoEntry) failure = 0;
            } else if (LeadsElsewhere(end)) {
                failure = kLeadsElsewhereFailure;
            }
            g_widePath[length] = '\0';
        }
        // The first link that stays keeps the whole tree: nothing more is changed in it.
        while (!failure && !FindNextFileW(g_searches[depth], &entry)) {
            DWORD why = GetLastError();
            if (why != ERROR_NO_MORE_FILES) {
                failure = FailureOrDefault(why);  // broke off: not all seen
                break;
            }
            FindClose(g_searches[depth]);
            if (depth == 0) return 0;
            g_widePath[g_levelLengths[--depth]] = '\0';
        }
        if (failure) break;
    }
    for (; depth >= 0; --depth) FindClose(g_searches[depth]);
    g_widePath[g_levelLengths[0]] = '\0';
    return failure;
}

bool LeadsOutOfPlace(size_t length) {
    size_t folder = length;
    while (folder > 0 && g_widePath[folder] != '\\') --folder;
    g_widePath[folder] = '\0';
    // A folder whose own place cannot be learnt cannot vouch for the file either.
    bool known = FindOrigin(folder);
    g_widePath[folder] = '\\';
    if (!known) return true;
    return GetFileAttributesW(g_widePath) != INVALID_FILE_ATTRIBUTES && LeadsElsewhere(length);
}

DWORD RemoveLinks(size_t length) {
    if (!FindOrigin(length)) return kUnknownPlaceFailure;
    return WalkTree(length);
}

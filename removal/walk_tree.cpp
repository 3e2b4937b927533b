// The walk of a product tree, on "\\?\" paths, so that a name in any script, a name Win32 would
// rewrite, or a depth past MAX_PATH is walked like any other. It checks every entry before anything
// goes; then removes every link as a link (the shell's tree delete goes through folder links and
// deletes what they point to, and on Windows RemoveDirectoryW and DeleteFileW on a link remove the
// link, never its target); then deletes what the shell cannot name.
#include "removal/tree.h"

// Every level of the walk adds at least a separator and a letter to the path: no tree can be
// deeper than this within the longest path.
static const size_t kDeepest = kLongPathChars / 2;

// Removes the link at path; it counts as removed only when it is really gone (Wine, for one,
// keeps a folder link that it was asked to remove).
static bool RemoveLink(const WCHAR* path, DWORD attributes) {
    BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path) : DeleteFileW(path);
    return removed && GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES;
}

// Deletes the file at path by its exact name; a read-only one (the check found no other name of
// it) has the mark cleared first. False when it is still there.
static bool DeleteExactly(const WCHAR* path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path, attributes & ~(DWORD)FILE_ATTRIBUTE_READONLY);
    DeleteFileW(path);
    return GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES && IsNotFound(GetLastError());
}

// Opens the search of the folder in path (length characters) with its first entry. *empty tells
// a folder that yields no entry at all, not even the dots: nothing to walk there.
static HANDLE OpenSearch(WCHAR* path, size_t length, WIN32_FIND_DATAW* entry, bool* empty) {
    *empty = false;
    // Room for a separator, the longest name a search gives and the terminator.
    if (length + 1 + MAX_PATH >= kLongPathChars) return INVALID_HANDLE_VALUE;
    path[length] = '\\';
    path[length + 1] = '*';
    path[length + 2] = '\0';
    HANDLE search = FindFirstEntry(path, entry);
    path[length] = '\0';
    *empty = search == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND;
    return search;
}

// What the walk does at one entry (path, length characters) that is not a folder to descend into;
// doomed when the shell cannot name it or a folder above it.
static RemovalOutcome VisitEntry(const TreePlace* tree,
                                 const WCHAR* path,
                                 size_t length,
                                 DWORD attributes,
                                 WalkMode mode,
                                 bool doomed,
                                 TreeFindings* found) {
    bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (mode == kCheckEveryEntry) {
        if (link) {
            found->links = true;
            return kRemoved;
        }
        return CheckEntryCanGo(tree, path, length, attributes);
    }
    if (mode == kRemoveEveryLink) return !link || RemoveLink(path, attributes) ? kRemoved : kLinkStays;
    if (!doomed) return kRemoved;
    if (link) return RemoveLink(path, attributes) ? kRemoved : kLinkStays;
    return DeleteExactly(path, attributes) ? kRemoved : kFileStays;
}

// Level by level, without recursion: a tree as deep as a path can be needs no stack. Each level
// keeps its search, the length of its folder's path and whether that folder goes by its exact path.
RemovalOutcome WalkTree(WCHAR* path, size_t length, WalkMode mode, TreeFindings* found) {
    TreePlace tree;
    if (mode == kCheckEveryEntry && !LearnTreePlace(path, length, &tree)) return kTreeUnreadable;
    // The tree's own folder: another process's current folder keeps it.
    RemovalOutcome outcome =
        mode == kCheckEveryEntry ? CheckEntryCanGo(&tree, path, length, FILE_ATTRIBUTE_DIRECTORY) : kRemoved;
    if (outcome != kRemoved) return outcome;
    HANDLE searches[kDeepest];
    size_t levelLengths[kDeepest];
    bool doomed[kDeepest];
    WIN32_FIND_DATAW entry;
    bool empty;
    int depth = 0;
    levelLengths[0] = length;
    doomed[0] = false;  // the tree itself goes by the shell
    searches[0] = OpenSearch(path, length, &entry, &empty);
    if (searches[0] == INVALID_HANDLE_VALUE) return empty ? kRemoved : kTreeUnreadable;
    for (;;) {
        length = levelLengths[depth];
        if (!IsDotEntry(entry.cFileName)) {
            path[length] = '\\';
            size_t end = length + 1;
            for (const WCHAR* letter = entry.cFileName; (path[end] = *letter) != '\0'; ++letter) ++end;
            DWORD attributes = entry.dwFileAttributes;
            // Wine's shell refuses a read-only file (Windows' deletes it): it goes by its exact path too.
            bool unnamed = ShellCannotName(entry.cFileName, end) ||
                           ((attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY));
            if (unnamed && mode == kCheckEveryEntry) found->unnamed = true;
            bool doomedHere = doomed[depth] || unnamed;
            bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
            if (folder && mode == kCheckEveryEntry) outcome = CheckEntryCanGo(&tree, path, end, attributes);
            if (folder && outcome == kRemoved) {
                searches[depth + 1] = OpenSearch(path, end, &entry, &empty);
                if (searches[depth + 1] != INVALID_HANDLE_VALUE) {
                    levelLengths[++depth] = end;
                    doomed[depth] = doomedHere;
                    continue;
                }
                if (!empty)
                    outcome = kTreeUnreadable;
                else if (mode == kDeleteTheUnnamed && doomedHere)
                    outcome = RemoveEmptiedFolder(path);
            } else if (!folder) {
                outcome = VisitEntry(&tree, path, end, attributes, mode, doomedHere, found);
            }
            path[length] = '\0';
        }
        // The first entry that cannot go, link that stays or deletion that fails ends the walk.
        while (outcome == kRemoved && !FindNextFileW(searches[depth], &entry)) {
            if (GetLastError() != ERROR_NO_MORE_FILES) {
                outcome = kTreeUnreadable;  // broke off: not all seen
                break;
            }
            FindClose(searches[depth]);
            if (depth == 0) return kRemoved;
            // A folder that goes by its exact path goes once all in it went.
            if (mode == kDeleteTheUnnamed && doomed[depth]) outcome = RemoveEmptiedFolder(path);
            path[levelLengths[--depth]] = '\0';
        }
        if (outcome != kRemoved) break;
    }
    for (; depth >= 0; --depth) FindClose(searches[depth]);
    path[levelLengths[0]] = '\0';
    return outcome;
}

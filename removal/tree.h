// The removal's own parts: paths in their "\\?\" form, the walk of a tree, the checks that an
// entry can go and that a file is no link, and the folder probes. Only removal/ and its tests
// include this.
#pragma once

#include "removal/removal.h"

// A "\\?\" path names each entry exactly as it is (no trailing dot or blank dropped, no device
// names, no length limit but the system's): the longest, in characters with its terminator.
const size_t kLongPathChars = 32768;
// A composed path: the "\\?\", a known folder (under MAX_PATH), the longest part composed after it
// (the product's Start-menu shortcut) and, for the shell's list, a second terminator.
const size_t kComposedPathChars = 400;
// A composed path with one name of a search appended: a folder's entry.
const size_t kEntryPathChars = kComposedPathChars + MAX_PATH;

// The "\\?\" form of folder (a full path on a drive) with below after a separator, into out (size
// characters); its length, 0 when it does not fit.
size_t ComposePath(WCHAR* out, size_t size, const WCHAR* folder, const WCHAR* below);

// Opens a search with the cheapest information level the system has; INVALID_HANDLE_VALUE with
// the last error as FindFirstFileExW left it.
HANDLE FindFirstEntry(const WCHAR* pattern, WIN32_FIND_DATAW* entry);

// True for the "." and ".." entries a search of a folder yields.
bool IsDotEntry(const WCHAR* name);

// True when two names are the same as the file system compares the ASCII names we keep (either
// case; any other letter only itself).
bool IsSameName(const WCHAR* a, const WCHAR* b);

// The last-error values of a name that is not there.
bool IsNotFound(DWORD why);

// Where a tree really is, so that a file in it that leads elsewhere (a link Wine shows as a plain
// file) can be told. finalPathOf is NULL where the system lacks the call, which then has no file
// links; rootLength is the length of the tree's path as the walk names it.
struct TreePlace {
    GetFinalPathFn finalPathOf;
    size_t rootLength;
    WCHAR rootFinal[kLongPathChars];
    DWORD rootFinalLength;
};

// Learns the place of the folder at path (length characters) into *tree; false when its final
// path cannot be learnt, so that its files cannot be told from links.
bool LearnTreePlace(const WCHAR* path, size_t length, TreePlace* tree);

// The same for the folder that holds the file at path (length characters).
bool LearnFolderPlace(const WCHAR* path, size_t length, TreePlace* folder);

// True when the file open as entry, at path (length characters, in the tree), leads elsewhere than
// its place in the tree: its final path is not the tree's followed by the rest of its path. One
// that cannot be told counts as leading elsewhere.
bool LeadsOutOfTree(const TreePlace* tree, HANDLE entry, const WCHAR* path, size_t length);

// Opens the entry at path as itself (a link, not what it points to), for deletion when access
// holds DELETE, sharing as a deleter may.
HANDLE OpenAsItself(const WCHAR* path, DWORD access);

// Whether the entry at path (length characters, in the tree; attributes as its search gave them)
// could be deleted now, learnt without deleting it: kInUse when another program holds it without
// delete sharing, it runs, or it is denied; kTreeUnreadable when it cannot be opened as itself (a
// link in a loop, one that leads nowhere); kLinkStays when it is a file that leads elsewhere;
// kSharedFileStays when it is read-only and shares its data with another name.
RemovalOutcome CheckEntryCanGo(const TreePlace* tree, const WCHAR* path, size_t length, DWORD attributes);

// The same for one of the product's own files; a file that is not there can go.
RemovalOutcome CheckFileCanGo(const WCHAR* path, size_t length);

// What a check walk of a tree found besides entries that can go: links, to be removed as links
// before anything else goes, and entries the shell cannot name (a name Win32 rewrites, a path too
// long for it) or delete (a read-only file, under Wine), to go by their exact paths before the
// shell deletes the rest.
struct TreeFindings {
    bool links;
    bool unnamed;
};

// What a walk of a tree does at each entry: checks that it can go (noting what it finds), removes
// the links (reparse points) as links without ever entering one, or deletes what the shell cannot
// name, with everything below it, by its exact path, bottom-up.
enum WalkMode { kCheckEveryEntry, kRemoveEveryLink, kDeleteTheUnnamed };

// Walks the tree in path (a buffer of kLongPathChars characters holding the folder, length
// characters): each entry's name is appended to path in place and cut off again. A check notes in
// *found what it met. The first entry that cannot go, link that stays or deletion that fails ends
// the walk.
RemovalOutcome WalkTree(WCHAR* path, size_t length, WalkMode mode, TreeFindings* found);

// True for an entry the shell's delete cannot name: its name is one Win32 rewrites (a trailing dot
// or blank, a device's name such as con or aux.txt), or its path (length characters, "\\?\" form)
// leaves no room in the shell's MAX_PATH buffers.
bool ShellCannotName(const WCHAR* name, size_t length);

// Deletes the folder at path (its "\\?\" form, length characters): what the check found the shell
// cannot name by its exact path, then the rest with the shell; a folder that is not there is
// already gone, a folder that is a link is never entered (only the link may go).
RemovalOutcome DeleteTree(const WCHAR* path, size_t length, const TreeFindings* found);

// Deletes everything in the folder at path (length characters) but the entry named keep, the same
// way, in one shell request; kFolderStays when anything else is left.
RemovalOutcome DeleteAllBut(const WCHAR* path, size_t length, const WCHAR* keep, const TreeFindings* found);

// Removes the empty folder at path by its exact path, a read-only mark on it cleared first (and
// put back when it stays); FALSE with the last error as the removal left it.
BOOL RemoveFolderExactly(const WCHAR* path);

// Removes the folder at path, which nothing is left in any more, by its exact path (the emptied
// program folder, which the shell would cost more for; one the shell cannot name). kFolderStays
// when it is still there.
RemovalOutcome RemoveEmptiedFolder(const WCHAR* path);

// Removes the folder at path, which a search found empty, as the empty folder it is: never by the
// shell's tree delete, so that whatever another program has put in it since keeps it, and is no
// failure of ours. kFolderStays when it stays for any other reason.
RemovalOutcome RemoveFolderFoundEmpty(const WCHAR* path);

// Deletes one of the product's own files (path, length characters), read-only or not, unless it
// leads elsewhere (then it is not ours, and stays untold). kFileStays when it is still there.
RemovalOutcome DeleteProductFile(const WCHAR* path, size_t length);

// True when nothing but "." and ".." (and the entry named except, when not NULL) is in the folder at
// path (length characters). A folder that cannot be searched is not empty: we cannot know what is
// in it.
bool FolderIsEmpty(const WCHAR* path, size_t length, const WCHAR* except);

// Removes every registry link in the named key of parent, the key itself included, as a link,
// without ever going through one. True when no link is left and every key was searched to its end.
bool RemoveKeyLinks(HKEY parent, const WCHAR* subkey);

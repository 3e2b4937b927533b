// The removal's own parts: paths in their "\\?\" form, the walk that removes a tree's links, the
// link checks of single files and the folder probes. Only removal/ and its tests include this.
#pragma once

#include "removal/removal.h"

// A "\\?\" path names each entry exactly as it is (no trailing dot or blank dropped, no device
// names, no length limit but the system's): the longest, in characters with its terminator.
const size_t kLongPathChars = 32768;
// The "\\?\" in front of a full path.
const size_t kLongPrefixChars = 4;
// A composed path: the "\\?\", a known folder (under MAX_PATH), the longest part composed after it
// (the product's Start-menu shortcut) and, for the shell's list, a second terminator.
const size_t kComposedPathChars = 400;

// The "\\?\" form of folder (a full path on a drive) with below after a separator, into out (size
// characters); its length, 0 when it does not fit.
size_t ComposePath(WCHAR* out, size_t size, const WCHAR* folder, const WCHAR* below);

// True for a full path on a drive ("C:\..."), the only kind a known folder may be: anything else
// (a share, a drive-relative "C:pf", nothing at all) has no "\\?\" form that names the same place.
bool IsFullDrivePath(const WCHAR* path);

// Opens a search with the cheapest information level the system has; INVALID_HANDLE_VALUE with
// the last error as FindFirstFileExW left it.
HANDLE FindFirstEntry(const WCHAR* pattern, WIN32_FIND_DATAW* entry);

// True for the "." and ".." entries a search of a folder yields.
bool IsDotEntry(const WCHAR* name);

// The last-error values of a name that is not there.
bool IsNotFound(DWORD why);

// Deletes the folder at path (its "\\?\" form, length characters) with the shell, once no link
// is left in it; a folder that is not there is already gone.
RemovalOutcome DeleteTree(const WCHAR* path, size_t length);

// Removes every link (reparse point) below the folder in path (a buffer of kLongPathChars
// characters holding the folder, length characters) as a link, without ever entering one. The
// walk appends each entry's name to path in place and cuts it off again.
RemovalOutcome RemoveLinks(WCHAR* path, size_t length);

// Where a tree really is, so that a file in it that leads elsewhere (a link Wine shows as a plain
// file) can be told. finalPathOf is NULL where the system lacks the call, which then has no file
// links; rootLength is the length of the tree's path as the walk names it.
typedef DWORD(WINAPI* GetFinalPathFn)(HANDLE, LPWSTR, DWORD, DWORD);
struct TreePlace {
    GetFinalPathFn finalPathOf;
    size_t rootLength;
    WCHAR rootFinal[kLongPathChars];
    DWORD rootFinalLength;
};

// Learns the place of the folder at path (length characters) into *tree; false when its final
// path cannot be learnt, so that its files cannot be told from links.
bool LearnTreePlace(const WCHAR* path, size_t length, TreePlace* tree);

// True when the file at path (length characters, in the tree) leads elsewhere than its place in
// the tree: its final path is not the tree's followed by the rest of its path. One that cannot be
// told counts as leading elsewhere.
bool LeadsOutOfTree(const TreePlace* tree, const WCHAR* path, size_t length);

// Deletes one of the product's own files (path, length characters), read-only or not, unless it
// leads elsewhere. The result is not looked at: a file already gone is what we wanted.
void DeleteProductFile(const WCHAR* path, size_t length);

// True when nothing but "." and ".." is in the folder at path (length characters). A folder that
// cannot be searched is not empty: we cannot know what is in it.
bool FolderIsEmpty(const WCHAR* path, size_t length);

// Removes every registry link in the named key of parent, the key itself included, as a link,
// without ever going through one. True when no link is left and every key was searched to its end.
bool RemoveKeyLinks(HKEY parent, const WCHAR* subkey);

// Removal of the product from the machine.
#pragma once

#include <cstring>

#include "platform/platform.h"

// Every path the removal hands to the file calls is the "\\?\" form of its narrow path, which
// names each entry exactly as it is (no trailing dot or blank dropped, no device names, no
// length limit but the system's), in this one buffer. The walk appends to it in place.
const size_t kWidePathChars = 32768;
extern WCHAR g_widePath[kWidePathChars];

// Writes the "\\?\" form of a full narrow path into g_widePath and returns its length; 0 when
// the path has no drive or a byte the code page does not define.
size_t ToWidePath(const char* path);

// Opens a search with the cheapest information level the system has; INVALID_HANDLE_VALUE with
// the last error as FindFirstFileExW left it.
HANDLE FindFirstEntry(const WCHAR* pattern, WIN32_FIND_DATAW* entry);

// The reasons of our own a removal step gives when it left something behind, one name each, beside
// the platform's failure codes; the outcome ORs them.
// A known folder could not be learnt exactly: nothing is composed from it.
const int kUnknownFolderFailure = ERROR_PATH_NOT_FOUND;
// The Plus edition's presence could not be learnt: the shared parts stay.
const int kUnknownEditionFailure = ERROR_ACCESS_DENIED;
// A folder the code page cannot name exactly: it is not walked.
const int kUnnamableFailure = ERROR_NO_UNICODE_TRANSLATION;
// The folder named is itself a link: only the link may go, and what it points to, the product's
// files among it, stays on the machine.
const int kFolderIsLinkFailure = ERROR_CANT_ACCESS_FILE;
// The maker's folder is a link: the product folder in it would be reached through the link.
const int kMakerFolderIsLinkFailure = ERROR_BAD_PATHNAME;
// A file in a tree leads elsewhere than its place in it: a link that cannot be removed as one.
const DWORD kLeadsElsewhereFailure = ERROR_REPARSE_TAG_MISMATCH;
// A tree's own place cannot be learnt: its files cannot be told from links.
const DWORD kUnknownPlaceFailure = ERROR_CANT_RESOLVE_FILENAME;
// A link removed without a failure is still there (Wine keeps a folder link so).
const DWORD kLinkStaysFailure = ERROR_ACCESS_DENIED;
// The shell's delete reported nothing wrong, yet the folder is still there (a cancel half-way).
const int kStoppedDeleteFailure = ERROR_CANCELLED;

// A failure that left no last-error value still is one.
inline DWORD FailureOrDefault(DWORD why) {
    return why != 0 ? why : ERROR_ACCESS_DENIED;
}

// The last-error values of a name that is not there.
inline bool IsNotFound(DWORD why) {
    return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND;
}

// Removes the Free edition and returns the outcome code: 0 when everything that was to go is gone,
// otherwise why not (the failure codes of the folder deletions that left their folder behind,
// OR-ed, or a reason of our own when a step could not be made safely).
int RemoveProduct(void);

// Deletes the folder named by a one-entry double-NUL list with the shell, once no link is left in
// it; a folder still there afterwards ORs the reason into *outcome.
void DeleteTree(const char* pathList, int* outcome);

// Removes every link (reparse point) below the folder held in g_widePath (length characters) as
// a link, without ever entering one; g_widePath holds the folder again afterwards. 0 when no link
// is left and every folder was searched to its end; otherwise why not.
DWORD RemoveLinks(size_t length);

// True when the file in g_widePath (length characters) is a link that the system shows as a plain
// file (Wine does so), found by where it leads: deleting it would delete what it points to.
bool LeadsOutOfPlace(size_t length);

// Removes every registry link in the named key of parent, the key itself included, as a link,
// without ever going through one. True when no link is left and every key was searched to its end.
bool RemoveKeyLinks(HKEY parent, const WCHAR* subkey);

// Deletes one of the product's own files, read-only or not, unless it leads elsewhere. The
// result is not looked at.
void DeleteProductFile(const char* path);

// True when nothing but "." and ".." is in the folder. A folder that cannot be searched is not
// empty: we cannot know what is in it.
bool FolderIsEmpty(const char* folder);

// True for the "." and ".." entries a search of a folder yields.
bool IsDotEntry(const WCHAR* name);

// True when the entry is a link (a reparse point), whatever it points to.
bool IsLink(const char* path);

// Removal of the product from the machine.
#pragma once

#include "platform/platform.h"

// Removes the Free edition and returns the outcome code: 0 when everything that was to go is gone,
// otherwise why not (the failure codes of the folder deletions that left their folder behind,
// OR-ed, or a reason of our own when a step could not be made safely).
int RemoveProduct(void);

// Deletes the folder named by a one-entry double-NUL list with the shell, once no link is left in
// it; a folder still there afterwards ORs the reason into *outcome.
void DeleteTree(const char* pathList, int* outcome);

// Removes every link (reparse point) below the folder as a link, without ever entering one.
// 0 when no link is left and every folder was searched to its end; otherwise why not.
DWORD RemoveLinks(const char* folder);

// Removes every registry link in the named key of parent, the key itself included, as a link,
// without ever going through one. True when no link is left and every key was searched to its end.
bool RemoveKeyLinks(HKEY parent, const char* subkey);

// True when the file is a link that the system shows as a plain file (Wine does so), found by
// where it leads: deleting it would delete what it points to.
bool LeadsOutOfPlace(const char* path);

// Makes a read-only file writable; anything else is left as it is.
void ClearReadOnly(const char* path);

// Deletes one of the product's own files, read-only or not, unless it leads elsewhere. The
// result is not looked at.
void DeleteProductFile(const char* path);

// True when the search finds nothing in the folder but "." and "..". A folder that cannot be
// searched is not empty: we cannot know what is in it.
bool ProbeFolderEmpty(const char* pattern);

// True for the "." and ".." entries a search of a folder yields.
bool IsDotEntry(const char* name);

// True when the entry is a link (a reparse point), whatever it points to.
bool IsLink(const char* path);

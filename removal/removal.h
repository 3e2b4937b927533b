// Removal of the product from the machine.
#pragma once

#include "platform/platform.h"

// Removes the Free edition and returns the outcome code: 0 when everything that was to go is gone,
// otherwise the failure codes of the folder deletions that left their folder behind, OR-ed.
int RemoveProduct(void);

// Deletes the folder named by a one-entry double-NUL list with the shell; a failure whose folder
// is still there afterwards is OR-ed into *outcome.
void DeleteTree(const char* pathList, int* outcome);

// True when the search finds nothing in the folder but "." and "..". A folder that cannot be
// searched is not empty: we cannot know what is in it.
bool ProbeFolderEmpty(const char* pattern);

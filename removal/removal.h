// Removal of the product from the machine.
#pragma once

#include "platform/platform.h"

// What a removal left undone: the program's own reasons, one bit each, OR-ed; kRemoved when
// everything that was to go is gone.
typedef DWORD RemovalOutcome;
const RemovalOutcome kRemoved = 0;
// A known folder could not be learnt as a full path on a drive: nothing is composed from it.
const RemovalOutcome kFolderUnknown = 1u << 0;
// The Plus edition's presence could not be learnt: what it shares stays.
const RemovalOutcome kEditionUnknown = 1u << 1;
// A product folder is itself a link: only the link may go, and what it points to stays.
const RemovalOutcome kFolderIsLink = 1u << 2;
// A maker folder is a link: the product folder in it would be reached through the link.
const RemovalOutcome kMakerFolderIsLink = 1u << 3;
// A link in a tree could not be removed as a link, or a file in it leads elsewhere: the tree stays.
const RemovalOutcome kLinkStays = 1u << 4;
// A tree could not be looked at, searched to its end, or placed: its files cannot be told from
// links, so it stays.
const RemovalOutcome kTreeUnreadable = 1u << 5;
// The shell's delete left a folder behind (a held file, a cancel half-way).
const RemovalOutcome kFolderStays = 1u << 6;
// Something of the product cannot be deleted now (another program holds it, it runs, or access is
// denied): nothing of the product was deleted.
const RemovalOutcome kInUse = 1u << 7;
// One of the product's own files could not be deleted.
const RemovalOutcome kFileStays = 1u << 8;
// A read-only file of the product shares its data with another name (a hard link): its read-only
// mark is every name's, so clearing it to delete ours would change the others'. Nothing was deleted.
const RemovalOutcome kSharedFileStays = 1u << 9;

// Removes the Free edition and returns what it left undone.
RemovalOutcome RemoveProduct(void);

#include <string.h>
#include <wchar.h>

#include "removal/tree.h"

// The removal of the product: one table of what it left on the machine, every row checked before
// any goes, then deleted in the table's order, the way back last.

// The product's names below a known folder: the maker's folder, the product's folder in it, and
// the files the edition probe and the Plus case name.
static const WCHAR kMakerFolder[] = L"Kestrune";
static const WCHAR kProductFolder[] = L"Kestrune\\Orlavex";
static const WCHAR kShortcut[] = L"Orlavex Free Image Editor.lnk";
static const WCHAR kProductShortcut[] = L"Kestrune\\Orlavex\\Orlavex Free Image Editor.lnk";
static const WCHAR kPlusExe[] = L"Kestrune\\Orlavex\\OrlavexPlus.exe";
static const WCHAR kFreeExe[] = L"Kestrune\\Orlavex\\OrlavexFree.exe";
static const WCHAR kUninstaller[] = L"Kestrune\\Orlavex\\UninstallFree.exe";
static const WCHAR kUninstallerName[] = L"UninstallFree.exe";
static const WCHAR kMakerUserKey[] = L"Software\\Kestrune";
static const WCHAR kProductUserKey[] = L"Orlavex";
static const WCHAR kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
static const WCHAR kUninstallEntry[] = L"Orlavex Free Image Editor";

// The known folders the product lives under; each empty when it could not be learnt.
enum Known { kPrograms, kProgramFiles, kDesktop, kKnownFolders, kNoFolder = kKnownFolders };
struct KnownFolders {
    WCHAR path[kKnownFolders][MAX_PATH];
};

// A known folder counts as learnt only as a full path on a drive; otherwise folder is left empty
// and nothing is composed from it (an empty one would name the root of the current drive).
static RemovalOutcome LookUpFolder(int csidl, WCHAR* folder) {
    if (SHGetSpecialFolderPathW(NULL, folder, csidl, FALSE) && IsFullDrivePath(folder)) return kRemoved;
    folder[0] = '\0';
    return kFolderUnknown;
}

// The "\\?\" path of below in folder into path (kComposedPathChars characters); 0 when the
// folder is not known.
static size_t PathBelow(WCHAR* path, const WCHAR* folder, const WCHAR* below) {
    return folder[0] != '\0' ? ComposePath(path, kComposedPathChars, folder, below) : 0;
}

// Whether the folder at path is there as itself: false when it is already gone, or when it is a
// link (linkReason) or cannot be looked at, which *outcome is told of.
static bool IsPlainFolder(const WCHAR* path, RemovalOutcome linkReason, RemovalOutcome* outcome) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!IsNotFound(GetLastError())) *outcome |= kTreeUnreadable;
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        *outcome |= linkReason;
        return false;
    }
    return true;
}

// The product's folder below a known folder into product (kComposedPathChars characters): its
// length, 0 when there is nothing of it to walk (the known folder not learnt, the folder gone). A
// product folder that is a link, or is reached through the maker's folder link, is not ours to
// delete: what it points to, the product's files among it, stays; *outcome is told.
static size_t ProductFolderBelow(const WCHAR* known, WCHAR* product, RemovalOutcome* outcome) {
    WCHAR maker[kComposedPathChars];
    // A known folder not learnt has told its reason already.
    if (PathBelow(maker, known, kMakerFolder) == 0 || !IsPlainFolder(maker, kMakerFolderIsLink, outcome)) return 0;
    size_t length = PathBelow(product, known, kProductFolder);
    return length != 0 && IsPlainFolder(product, kFolderIsLink, outcome) ? length : 0;
}

// Walks the product folder below known (as ProductFolderBelow finds it) in mode.
static RemovalOutcome WalkProductFolder(const WCHAR* known, WalkMode mode, TreeFindings* found) {
    WCHAR product[kComposedPathChars];
    RemovalOutcome outcome = kRemoved;
    size_t length = ProductFolderBelow(known, product, &outcome);
    if (length == 0) return outcome;
    static WCHAR walked[kLongPathChars];
    memcpy(walked, product, (length + 1) * sizeof(WCHAR));
    return WalkTree(walked, length, mode, found);
}

// The maker's folder below a known folder goes only when nothing but "." and ".." is left in it:
// what else is there belongs to another product of the maker.
static RemovalOutcome DeleteMakerFolderIfEmpty(const WCHAR* known) {
    WCHAR maker[kComposedPathChars];
    size_t length = PathBelow(maker, known, kMakerFolder);
    return length != 0 && FolderIsEmpty(maker, length, NULL) ? RemoveFolderFoundEmpty(maker) : kRemoved;
}

// Whether the maker's folder below a known folder, when nothing but the product's folder is in it
// and so it is to go once that has gone, could go now: another process's current folder there (a
// command prompt's, say) would stop the removal half-way.
static RemovalOutcome CheckMakerFolder(const WCHAR* known) {
    WCHAR maker[kComposedPathChars];
    size_t length = PathBelow(maker, known, kMakerFolder);
    // Nothing in it but the product's folder, the last part of that folder's path.
    if (length == 0 || !FolderIsEmpty(maker, length, wcsrchr(kProductFolder, '\\') + 1)) return kRemoved;
    HANDLE folder = OpenAsItself(maker, DELETE | FILE_READ_ATTRIBUTES);
    if (folder == INVALID_HANDLE_VALUE) return IsNotFound(GetLastError()) ? kRemoved : kInUse;
    CloseHandle(folder);
    return kRemoved;
}

enum Edition { kFreeAlone, kWithPlus, kEditionNotKnown };

// The Plus edition is there when its executable (file or folder) is found in the product folder.
static Edition ProbeEdition(const WCHAR* programFiles) {
    WCHAR probe[kComposedPathChars];
    if (PathBelow(probe, programFiles, kPlusExe) == 0) return kEditionNotKnown;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstEntry(probe, &found);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        return kWithPlus;
    }
    return IsNotFound(GetLastError()) ? kFreeAlone : kEditionNotKnown;
}

// What a row of the table is, and so how it is checked and deleted.
enum PartKind {
    kFile,                // one file
    kTree,                // a folder with all in it
    kAllButUninstaller,   // the program folder, all in it but the uninstaller
    kEmptiedFolder,       // the program folder, once nothing is left in it
    kMakerFolderIfEmpty,  // a maker folder, when nothing else is in it
    kUserKey,             // the per-user key below the maker's, with every key in it
    kEntry,               // the installed-programs entry, which names the uninstaller
};

// When a row goes: always, only with the Free edition alone, or only beside the Plus edition (or
// when the edition is not known), which shares all but the Free edition's own files.
enum PartGoes { kAlways, kFreeAloneOnly, kBesidePlusOnly };

struct Part {
    Known known;
    const WCHAR* below;
    PartKind kind;
    PartGoes goes;
};

// What the product left on the machine, in the order it goes. The way back comes last: the
// uninstaller, then at once the installed-programs entry that names it, so that no later failure
// leaves either without the other; only the emptied folders, which name nothing, come after.
static const Part kParts[] = {
    {kDesktop, kShortcut, kFile, kAlways},
    {kPrograms, kShortcut, kFile, kAlways},
    {kPrograms, kProductShortcut, kFile, kBesidePlusOnly},
    {kPrograms, kProductFolder, kTree, kFreeAloneOnly},
    {kPrograms, kMakerFolder, kMakerFolderIfEmpty, kFreeAloneOnly},
    {kProgramFiles, kFreeExe, kFile, kBesidePlusOnly},
    {kProgramFiles, kProductFolder, kAllButUninstaller, kFreeAloneOnly},
    {kNoFolder, kProductUserKey, kUserKey, kFreeAloneOnly},
    {kProgramFiles, kUninstaller, kFile, kAlways},
    {kProgramFiles, kUninstallEntry, kEntry, kAlways},
    {kProgramFiles, kProductFolder, kEmptiedFolder, kFreeAloneOnly},
    {kProgramFiles, kMakerFolder, kMakerFolderIfEmpty, kFreeAloneOnly},
};
static const size_t kPartCount = sizeof kParts / sizeof kParts[0];

static bool Goes(const Part& part, Edition edition, const KnownFolders* known) {
    if (part.known != kNoFolder && known->path[part.known][0] == '\0') return false;  // told already
    return part.goes == kAlways || (part.goes == kFreeAloneOnly) == (edition == kFreeAlone);
}

// The registry steps' results never count: the files are what the user can see. The parent of a
// key row's key, once every registry link in the key has gone as a link; NULL when it did not open
// or a link stays, which keeps the key whole.
static HKEY OpenParentOfCleanKey(const Part& part) {
    bool entry = part.kind == kEntry;
    HKEY parent;
    if (RegOpenKeyExW(entry ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, entry ? kUninstallKey : kMakerUserKey, 0,
                      entry ? KEY_READ | KEY_WRITE : KEY_SET_VALUE, &parent) != ERROR_SUCCESS)
        return NULL;
    if (RemoveKeyLinks(parent, part.below)) return parent;
    RegCloseKey(parent);
    return NULL;
}

// Whether the row's key is searched, and its parent opened, before anything is deleted, its parent
// kept open until the row goes: the entry, so that nothing but its own deletion follows the
// uninstaller's. Only administrators can write there; the per-user key, which every program of the
// user can write to, is searched right before its deletion, so that no link can be put in it after.
static bool IsSearchedFirst(const Part& part) {
    return part.kind == kEntry;
}

// Whether the row can go now, learnt without deleting anything; what a walk found, into *found.
static RemovalOutcome CheckPart(const Part& part, const WCHAR* folder, TreeFindings* found) {
    if (part.kind == kFile) {
        WCHAR path[kComposedPathChars];
        size_t length = PathBelow(path, folder, part.below);
        return length != 0 ? CheckFileCanGo(path, length) : kRemoved;
    }
    if (part.kind == kTree || part.kind == kAllButUninstaller)
        return WalkProductFolder(folder, kCheckEveryEntry, found);
    if (part.kind == kMakerFolderIfEmpty) return CheckMakerFolder(folder);
    return kRemoved;  // the emptied program folder, checked with its tree, and keys: nothing to check
}

// Deletes the row, as the check found it (a key searched first in its parent, as
// OpenParentOfCleanKey left it); kRemoved when it is gone.
static RemovalOutcome DeletePart(const Part& part, const WCHAR* folder, const TreeFindings* found, HKEY parent) {
    if (part.kind == kUserKey || part.kind == kEntry) {
        HKEY key = IsSearchedFirst(part) ? parent : OpenParentOfCleanKey(part);
        if (key != NULL) SHDeleteKeyW(key, part.below);
        if (key != NULL && key != parent) RegCloseKey(key);  // a parent opened first is closed at the end
        return kRemoved;
    }
    if (part.kind == kMakerFolderIfEmpty) return DeleteMakerFolderIfEmpty(folder);
    WCHAR path[kComposedPathChars];
    RemovalOutcome outcome = kRemoved;
    if (part.kind == kFile) {
        size_t length = PathBelow(path, folder, part.below);
        return length != 0 ? DeleteProductFile(path, length) : kRemoved;
    }
    size_t length = ProductFolderBelow(folder, path, &outcome);
    if (length == 0) return outcome;
    if (part.kind == kTree) return DeleteTree(path, length, found);
    if (part.kind == kAllButUninstaller) return DeleteAllBut(path, length, kUninstallerName, found);
    return RemoveEmptiedFolder(path);
}

// Checks every row, then removes the links the walks found and those in the entry, then deletes the
// rows in order; the first that cannot go, before anything went, or that fails, once deleting has
// begun, ends it.
static RemovalOutcome RemoveParts(const KnownFolders* known, Edition edition) {
    TreeFindings found[kPartCount] = {};
    HKEY parents[kPartCount] = {};
    RemovalOutcome outcome = kRemoved;
    for (size_t i = 0; i < kPartCount && outcome == kRemoved; ++i)
        if (Goes(kParts[i], edition, known))
            outcome =
                CheckPart(kParts[i], kParts[i].known != kNoFolder ? known->path[kParts[i].known] : L"", &found[i]);
    for (size_t i = 0; i < kPartCount && outcome == kRemoved; ++i)
        if (found[i].links) outcome = WalkProductFolder(known->path[kParts[i].known], kRemoveEveryLink, NULL);
    for (size_t i = 0; i < kPartCount && outcome == kRemoved; ++i)
        if (IsSearchedFirst(kParts[i]) && Goes(kParts[i], edition, known)) parents[i] = OpenParentOfCleanKey(kParts[i]);
    for (size_t i = 0; i < kPartCount && outcome == kRemoved; ++i)
        if (Goes(kParts[i], edition, known))
            outcome = DeletePart(kParts[i], kParts[i].known != kNoFolder ? known->path[kParts[i].known] : L"",
                                 &found[i], parents[i]);
    for (size_t i = 0; i < kPartCount; ++i)
        if (parents[i] != NULL) RegCloseKey(parents[i]);
    return outcome;
}

RemovalOutcome RemoveProduct(void) {
    KnownFolders known = {};
    RemovalOutcome outcome = LookUpFolder(CSIDL_COMMON_PROGRAMS, known.path[kPrograms]);
    outcome |= LookUpFolder(CSIDL_PROGRAM_FILES, known.path[kProgramFiles]);
    outcome |= LookUpFolder(CSIDL_COMMON_DESKTOPDIRECTORY, known.path[kDesktop]);

    Edition edition = ProbeEdition(known.path[kProgramFiles]);
    // Whenever the edition cannot be learnt, what the Plus edition shares is kept and the user is
    // told.
    if (edition == kEditionNotKnown) outcome |= kEditionUnknown;

    return outcome | RemoveParts(&known, edition);
}

// The files area of the simulated machine: files, folders, links, sharing, searches and the
// temporary folder. Shared by the areas above it and the tests' control. Not for tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/sim/core/core.h"
#include "platform/sim/win_files.h"

namespace sim::detail {

// Where a fresh machine has its standard folders (as a 32-bit Windows lays them out).
constexpr char kStandardProgramsFolder[] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
constexpr char kStandardProgramFilesFolder[] = "C:\\Program Files";
constexpr char kStandardDesktopFolder[] = "C:\\users\\Public\\Desktop";
constexpr char kStandardTempFolder[] = "C:\\users\\tester\\Temp\\";

struct Node {
    std::string path;  // as first written
    bool folder = false;
    std::string content;
    bool deletePending = false;                 // goes when its last holder lets go
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;  // the settable ones; folders report only read-only, hidden, system
    bool link = false;                          // a link entry: a folder link when folder is set
    std::string target;                         // what a link points to, a full path; it need not exist
    unsigned id = 0;  // the file's identity: hard links are entries with the same id, content and attributes
};

// The area's choices and settings (the tests' control sets them).
struct FileSettings {
    bool reversedSearch = false;  // searches return entries in reverse order, dots last
    bool wineLinks = false;       // links behave as Wine 8 was measured to
    bool wineRenames = false;     // a folder below which a file is open is renamed, as by Wine 8
    std::string tempFolder;       // what GetTempPathW gives
};
FileSettings& Files();

std::map<std::string, Node>& Nodes();  // keyed by Upper(path)
// A full path from what the caller passed: "\x" is on the current drive, "x" in the current folder.
// Folder links on the way are followed (C:\a\link\x is the link's target\x); the last part is
// not, so that the path can name a link itself.
// A literal path (the "\\?\" form's rest) is taken as written: no '/' converted, no doubled or
// trailing backslash dropped.
std::string Resolve(const std::string& path, bool literal = false);
// A path as a Win32 call takes it (UTF-8): the "\\?\" form literally; any other form as Win32
// rewrites it: a trailing dot or blank dropped from the last part, and a reserved device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension) naming the device, as "\\.\NAME".
std::string ApiPath(const std::string& path);
std::string ApiPath(LPCWSTR path);
// The device a path names ("\\.\NAME"), or "" for a path that names an entry.
std::string DeviceOf(const std::string& fullPath);
// A name Win32 would rewrite in a path without the "\\?\" prefix.
bool IsRewrittenName(const std::string& name);
std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);
bool IsBelow(const std::string& path, const std::string& folder);
bool LessNoCase(const std::string& a, const std::string& b);
Node* FindNode(const std::string& fullPath);
std::vector<Node*> ChildrenOf(const std::string& fullPath);  // sorted case-insensitively
// Entries made directly, with their parents as needed.
void MakeFolder(const std::string& path);
void MakeFile(const std::string& path, const std::string& content);
void MakeLink(const std::string& path, const std::string& target, bool folder);
// What a folder's entries are listed from: a folder link's target, any other folder itself.
std::string ContentsOf(const std::string& fullPath);
// The attributes GetFileAttributesA and the searches report for an entry.
DWORD AttributesOf(const Node& node);
// The entry a file operation reaches: under Wine's link rules a file link is not marked and
// operations on it reach the file it points to (nullptr when that is missing).
Node* Reached(Node* node);
// Where a chain of links from link ends: the first entry that is no link; nullptr when it leads to
// nothing or, *loop set, goes round in a loop.
Node* ChainEnd(const Node& link, bool* loop);
// Under Wine's rules a link that leads to nothing or into a loop is not seen: no search lists it, and
// GetFileAttributesA does not find it; it still keeps its folder from being removed.
bool Unseen(const Node& node);
// A path with a character no name may hold ('*', '?', '<', '>', '|', '"', a ':' past the drive).
bool IsInvalidName(const std::string& path);
// Whether an open of the file with this access and sharing clashes with the handles open on it
// (ERROR_SHARING_VIOLATION) or not (0), as Windows checks it: each side must share what the other
// asks for; an open asking for none of reading, writing and deleting takes no part.
DWORD ShareConflict(unsigned fileId, DWORD access, DWORD share);
// Gives every other hard link of the entry its content and attributes.
void SyncLinks(const Node& node);
// Why the entry cannot be deleted now (0: it can), judged from open handles and running processes.
DWORD DeleteBlocker(const std::string& fullPath);
// A rename (MoveFileA) and a new hard link (CreateHardLinkA) by the platform's rules: the error,
// 0 when done.
DWORD MoveEntry(const std::string& from, const std::string& to);
DWORD LinkEntry(const std::string& link, const std::string& existing);
// Removes the entry, or marks it to go when its last holder lets go.
void RemoveNode(const std::string& fullPath);
// Removes an entry marked for deletion once no handle refers to it any more.
void Collect(const std::string& fullPath);

// Drive C: with the standard folders and the current process's folder; the settings as Windows has them.
void ResetFiles();

// NtQueryObject, which ntdll exports to GetProcAddress: a file handle's name.
LONG WINAPI SimNtQueryObject(HANDLE object, DWORD kind, LPVOID buffer, DWORD size, LPDWORD returned);

}  // namespace sim::detail

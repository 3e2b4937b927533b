// Test-side control of the simulated Windows: build a machine, make calls fail, read back what
// the product did. Only tests include this.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"

namespace sim {

// One platform call as the product made it: arguments rendered as text in parameter order
// (strings as they are, "NULL" for null pointers, numbers in decimal).
struct Call {
    std::string op;
    std::vector<std::string> args;
    long long result = 0;
    DWORD lastError = 0;  // the caller's last-error value when the call returned
    int pid = 0;
    DWORD tick = 0;  // the virtual clock when the call was made
};

// A fresh machine: drive C: with the three known folders (as a 32-bit Windows lays them out), a
// temporary folder, the standard registry keys, no faults, an empty call log and one process.
void Reset();

const std::vector<Call>& Calls();
std::vector<Call> CallsOf(const std::string& op);
int CallCount(const std::string& op);
void ClearCalls();

// The nth call (1-based; 0: every call) of op does nothing but return result and leave lastError.
// Pointer and handle results are given as integers (-1 for INVALID_HANDLE_VALUE, 0 for NULL).
void FailCall(const std::string& op, int nth, long long result, DWORD lastError);

// Standard locations of the machine Reset() makes.
extern const char* const kProgramsFolder;      // CSIDL_COMMON_PROGRAMS
extern const char* const kProgramFilesFolder;  // CSIDL_PROGRAM_FILES
extern const char* const kDesktopFolder;       // CSIDL_COMMON_DESKTOPDIRECTORY
extern const char* const kTempFolder;          // GetTempPathA, with its trailing backslash
// Another temporary folder for GetTempPathA (with its trailing backslash); the folder is made
// unless make is false (a TEMP that names a missing folder).
void SetTempFolder(const std::string& path, bool make = true);
// How GetTempFileNameA takes a long folder: as Windows documents it (longer than MAX_PATH-14
// characters fails with ERROR_BUFFER_OVERFLOW; the default), or as Wine 8 was measured to (any
// folder; the name is cut to MAX_PATH-1 characters, so a 248-character folder gives the longest).
enum class TempNameLimit { Windows, Wine };
void SetTempNameLimit(TempNameLimit limit);

// ---- Files and folders. Paths are case-insensitive; parents are made as needed.
void AddFolder(const std::string& path);
void AddFile(const std::string& path, const std::string& content = "");
bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
std::string FileContent(const std::string& path);
// The attributes GetFileAttributesA would report (INVALID_FILE_ATTRIBUTES for no entry).
DWORD Attributes(const std::string& path);
// Sets an entry's own attributes, e.g. FILE_ATTRIBUTE_READONLY; the entry must exist. A read-only
// file cannot be deleted by DeleteFileA (ERROR_ACCESS_DENIED); the shell's tree delete removes it.
void SetAttributes(const std::string& path, DWORD attributes);

// Links (junctions, symbolic links). A link is an entry of its own that points to a full path
// (which need not exist); a path through a folder link reaches its target (C:\a\link\x is
// target\x), and the link does not own its target: Tree() lists the target's entries where they are.
void AddFolderLink(const std::string& path, const std::string& target);
void AddFileLink(const std::string& path, const std::string& target);
bool IsLink(const std::string& path);
// How links behave. Windows (the default, as documented): both kinds carry
// FILE_ATTRIBUTE_REPARSE_POINT (folder link 0x410, file link 0x420); RemoveDirectoryA on a folder
// link and DeleteFileA on a file link remove the link only; DeleteFileA on a folder link fails
// with ERROR_ACCESS_DENIED. Wine 8 (measured): folder links 0x410, but RemoveDirectoryA on them
// fails with ERROR_DIR_NOT_EMPTY and the link stays; file links are not marked (they report what
// they point to) and DeleteFileA on one deletes what it points to, leaving the link.
// Under both, the shell's tree delete goes through a folder link: it deletes the entries of what
// the link points to (that folder itself stays, empty) and then the link.
enum class LinkRules { Windows, Wine };
void SetLinkRules(LinkRules rules);
// Every path on the machine below (and without) the given folder, sorted, in their stored case.
std::vector<std::string> Tree(const std::string& below = "C:");

// Another process holds the file or folder open; with shareDelete it allows deletion (the entry
// then goes when released). Returns a token for Release.
int HoldOpen(const std::string& path, bool shareDelete);
void Release(int token);

// The order in which a search returns entries: the platform's usual one ("." and ".." first, then
// names sorted case-insensitively), or the reverse of it (dots last), which some file systems give.
enum class SearchOrder { DotsFirstSorted, Reversed };
void SetSearchOrder(SearchOrder order);

// ---- Known folders.
void SetKnownFolder(int csidl, const std::string& path);  // "" makes the lookup yield an empty path
void FailKnownFolder(int csidl);                          // the lookup returns FALSE

// What the shell delete leaves as last-error value after a failure; by default it leaves the
// caller's value untouched (Wine sets 0).
void SetShellDeleteLastError(DWORD value);

// One shell-delete request as it was passed, for checking its fields.
struct ShellRequest {
    HWND hwnd = nullptr;
    UINT func = 0;
    std::vector<std::string> from;  // the entries of the double-NUL list
    bool toIsNull = true;
    FILEOP_FLAGS flags = 0;
    BOOL anyAborted = FALSE;          // fAnyOperationsAborted as passed
    BOOL anyAbortedReturned = FALSE;  // and as the call left it
    bool mappingsIsNull = true;
    std::string title;
    bool titleIsNull = true;
};
const std::vector<ShellRequest>& ShellRequests();
// The user presses Cancel in the next shell delete's progress window: it removes only that many
// entries (in its usual order: each folder's entries before the folder), sets
// fAnyOperationsAborted and returns 0, leaving the rest.
void AbortShellDeleteAfter(int entries);

// ---- Registry. Key paths are below a root, case-insensitive.
void AddKey(HKEY root, const std::string& path);
void SetValue(HKEY root, const std::string& path, const std::string& name, const std::string& data);
bool KeyExists(HKEY root, const std::string& path);
std::vector<std::string> ValueNames(HKEY root, const std::string& path);
// Opens for write and deletions under this root fail with ERROR_ACCESS_DENIED.
void DenyWrite(HKEY root);

// Handles the current process holds open (searches, files, keys, processes).
int OpenHandleCount();

}  // namespace sim

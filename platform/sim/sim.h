// The tests' control of the simulated Windows: build a machine, make calls fail, read back what
// the product did. Only tests include this; the records and choices it uses are in
// core/records.h, the call record in core/core.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/core/core.h"
#include "platform/sim/core/records.h"
#include "platform/sim/sim_windows.h"

namespace sim {

// A fresh machine: drive C: with the three known folders (as a 32-bit Windows lays them out), a
// temporary folder, the standard registry keys, no faults, an empty call log and one process: a
// program C:\users\tester\program.exe started by its quoted path from its folder, with no
// resources. A test that runs a program sets its command line, module and resources itself.
void Reset();

// The call log: every call of every process, in order, the one record of what the product called.
// ShellRequests(), Starts() and Boxes() are views of it (the records kept with those calls), so
// ClearCalls() clears them too. Asking about an operation name that no operation has (a misspelt
// name) aborts the test run with the name.
const std::vector<Call>& Calls();
std::vector<Call> CallsOf(const std::string& op);
int CallCount(const std::string& op);
void ClearCalls();

// The nth call (1-based; 0: every call) of op does nothing but return result and leave lastError.
// Pointer and handle results are given as integers (-1 for INVALID_HANDLE_VALUE, 0 for NULL).
// An unknown op aborts, as for CallCount.
void FailCall(const std::string& op, int nth, long long result, DWORD lastError);

// Standard locations of the machine Reset() makes.
extern const char* const kProgramsFolder;      // CSIDL_COMMON_PROGRAMS
extern const char* const kProgramFilesFolder;  // CSIDL_PROGRAM_FILES
extern const char* const kDesktopFolder;       // CSIDL_COMMON_DESKTOPDIRECTORY
extern const char* const kTempFolder;          // GetTempPathW, with its trailing backslash
// Another temporary folder for GetTempPathW (with its trailing backslash); the folder is made
// unless make is false (a TEMP that names a missing folder).
void SetTempFolder(const std::string& path, bool make = true);

// ---- Files and folders. Paths are case-insensitive; parents are made as needed.
void AddFolder(const std::string& path);
void AddFile(const std::string& path, const std::string& content = "");
bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
std::string FileContent(const std::string& path);
// Sets an entry's own attributes, e.g. FILE_ATTRIBUTE_READONLY; the entry must exist. A read-only
// file cannot be deleted by DeleteFileA (ERROR_ACCESS_DENIED); the shell's tree delete removes it.
void SetAttributes(const std::string& path, DWORD attributes);

// Links (junctions, symbolic links). A link is an entry of its own that points to a full path
// (which need not exist); a path through a folder link reaches its target (C:\a\link\x is
// target\x), and the link does not own its target: Tree() lists the target's entries where they are.
void AddFolderLink(const std::string& path, const std::string& target);
void AddFileLink(const std::string& path, const std::string& target);
bool IsLink(const std::string& path);
void SetLinkRules(LinkRules rules);
// Every path on the machine below (and without) the given folder, sorted, in their stored case.
std::vector<std::string> Tree(const std::string& below = "C:\\");

// Another process holds the file or folder open, sharing reading; with shareDelete it allows
// deletion and writing too (the entry then goes when released). Returns a token for Release.
int HoldOpen(const std::string& path, bool shareDelete);
void Release(int token);

// Another program of the user at work on the files, by the platform's rules (share modes, a held
// file, a folder that holds an open one): the error it would get, 0 when done. Overwrite writes
// the file in place (it stays the same file, its hard links see it); Delete is DeleteFileA's.
DWORD Rename(const std::string& from, const std::string& to);
void SetRenameRules(RenameRules rules);
DWORD AddHardLink(const std::string& link, const std::string& existing);
DWORD Overwrite(const std::string& path, const std::string& content);
DWORD Delete(const std::string& path);
// The identity of the file at path (hard links share it); 0 when nothing is there.
unsigned FileId(const std::string& path);

// That other program acts just before the nth call (1-based; 0: every call) of op is carried out,
// e.g. in the moment between two calls of the product. An unknown op aborts, as for CallCount.
void BeforeCall(const std::string& op, int nth, std::function<void()> body);

void SetSearchOrder(SearchOrder order);

// ---- Known folders.
void SetKnownFolder(int csidl, const std::string& path);  // "" makes the lookup yield an empty path
void FailKnownFolder(int csidl);                          // the lookup returns FALSE

// What the shell delete leaves as last-error value after a failure; by default it leaves the
// caller's value untouched (Wine sets 0).
void SetShellDeleteLastError(DWORD value);

// The requests of the shell deletes in the call log, as they were passed.
std::vector<ShellRequest> ShellRequests();
// The user presses Cancel in the next shell delete's progress window: it removes only that many
// entries (in its usual order: each folder's entries before the folder), sets
// fAnyOperationsAborted and returns 0, leaving the rest.
void AbortShellDeleteAfter(int entries);

// ---- Registry. Key paths are below a root, case-insensitive.
void AddKey(HKEY root, const std::string& path);
// A value of the key (made as needed): text (REG_SZ), or a number (REG_DWORD).
void SetValue(HKEY root, const std::string& path, const std::string& name, const std::string& data);
void SetDwordValue(HKEY root, const std::string& path, const std::string& name, DWORD data);
// Whether the path leads to a key, through the links on the way as a program opens it.
bool KeyExists(HKEY root, const std::string& path);
// A registry link (its parents are made) to a key of any root, which need not exist: opening a
// path through it goes on at the target; opened with REG_OPTION_OPEN_LINK it is a key of its own
// without subkeys whose value SymbolicLinkValue (REG_LINK) names the target. The path must be new.
void AddKeyLink(HKEY root, const std::string& path, HKEY targetRoot, const std::string& targetPath);
bool IsKeyLink(HKEY root, const std::string& path);  // the key at path itself, no link followed
// Opens for write and deletions under this root fail with ERROR_ACCESS_DENIED.
void DenyWrite(HKEY root);

// Handles the current process holds open (searches, files, keys, processes).
int OpenHandleCount();

}  // namespace sim

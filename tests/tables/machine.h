// The thin layer under the shared tables: lays out a machine and reads it back. The host build
// does it with the simulation's test controls, the win32 build with real calls in the Wine
// prefix's known folders and registry. Everything else a row does goes through the Win32 names
// of platform/platform.h, so the same row code runs on both.
#pragma once

#include <string>

#include "platform/platform.h"

namespace machine {

// True in the win32 build, where the rows run under Wine and expect Wine's value.
bool OnWine();

// A clean machine for the next row: the host gets a new simulated one, Wine loses every trace the
// earlier rows left (what RemoveOnFresh named). False with the reason when that is not possible.
bool Fresh(std::string* why);
// Names a path (or key) of the table's own below the machine's top folders, which every later
// Fresh removes with all below it. Only Wine needs it: the host starts each row from nothing.
void RemoveOnFresh(const std::string& path);
void RemoveKeyOnFresh(HKEY root, const std::string& key);

// The known folders as the removal reads them.
std::string ProgramsFolder();
std::string ProgramFilesFolder();
std::string DesktopFolder();
// A folder of the table's own for the platform facts, made by Fresh, with no trailing backslash.
std::string Scratch();
// Names the run the scratch folder belongs to, before the first Fresh: runs of different tables
// in one Wine prefix at the same time (ctest -j) then never share one.
void NameScratch(const std::string& run);

// Files and folders: parents are made as needed. Paths are UTF-8 and name every entry exactly as
// written (a trailing dot or blank, a device's name), as their "\\?\" forms do.
bool MakeFolder(const std::string& path);
bool MakeFile(const std::string& path);
bool Exists(const std::string& path);
// Registry, keys and values named in UTF-8: the key with its parents, and the value when value is
// non-empty: a REG_SZ whose data is its name, or a REG_DWORD of 1.
bool MakeKey(HKEY root, const std::string& key, const std::string& value, DWORD type = REG_SZ);
bool KeyThere(HKEY root, const std::string& key, const std::string& value);
// A registry link at key (a new key; its parents are made) to target, a key of any root that
// must be there. False where this machine cannot make one. Fresh removes it as a link first.
bool MakeKeyLink(HKEY root, const std::string& key, HKEY targetRoot, const std::string& target);

// Another process holds the file open, sharing reading: without delete sharing, or sharing deletion
// and writing. Returns a token for
// Release, 0 when the file could not be held.
int Hold(const std::string& path, bool shareDelete);
void Release(int token);

// Lets the platform finish what a process's end set off (the host's processes end at once).
void Pause(DWORD milliseconds);

// An executable that Start can run (the win32 build: the runner itself).
std::string RunnerPath();
// What a started process does until End: nothing at all, or wait while dispatching its messages.
enum class ChildMode { Idle, Pump };
struct Child {
    HANDLE process = NULL;
    HANDLE thread = NULL;  // for a suspended start only
    int token = 0;
};
// Starts program (a copy of RunnerPath) in the given current folder; false when it did not start.
// Suspended, nothing of it runs until its thread is resumed, and it is not waited for.
bool Start(const std::string& program, const std::string& folder, ChildMode mode, Child* child, bool suspended = false);
// Ends the child (resumed first, if it never was) and waits for it.
void End(Child* child);
// The same, keeping child->process open for the row to look at the ended process; End closes it.
void Finish(Child* child);

// Links: a folder link or a file link at link, pointing to target. False where this machine
// cannot make one. A file link's target need not be there: it may be missing, the link itself, or
// a link back to this one.
bool MakeFolderLink(const std::string& link, const std::string& target);
bool MakeFileLink(const std::string& link, const std::string& target);

// The win32 runner's second processes: runs the internal mode argv names and returns its exit
// code, or -1 when argv names none.
int RunChildMode(int argc, char** argv);

}  // namespace machine

#include "tests/tables/facts_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "tests/tables/machine.h"
#include "tests/tables/wide.h"

namespace {

std::string Num(long long value) {
    return std::to_string(value);
}

std::string Hex(DWORD value) {
    char text[16];
    snprintf(text, sizeof text, "0x%lX", (unsigned long)value);
    return text;
}

// The names below folder, sorted as a search gives them, folders with a trailing backslash:
// "(gone)" when the folder is not there, "-" when it is empty.
void List(const std::string& folder, const std::string& prefix, std::vector<std::string>* names) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            names->push_back(prefix + name + "\\");
            List(folder + "\\" + name, prefix + name + "\\", names);
        } else {
            names->push_back(prefix + name);
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}
// The names as one line, sorted without regard to case; "-" for none.
std::string Listed(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower((unsigned char)x) < std::tolower((unsigned char)y);
        });
    });
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : " ") + name;
    return out.empty() ? "-" : out;
}
std::string Left(const std::string& folder) {
    if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return "(gone)";
    std::vector<std::string> names;
    List(folder, "", &names);
    return Listed(names);
}

// A folder of the scratch folder with the given entries ("x\\" a folder, else a file).
std::string Tree(const std::string& name, const std::vector<std::string>& entries) {
    std::string folder = machine::Scratch() + "\\" + name;
    machine::MakeFolder(folder);
    for (const std::string& entry : entries) {
        if (entry.back() == '\\')
            machine::MakeFolder(folder + "\\" + entry.substr(0, entry.size() - 1));
        else
            machine::MakeFile(folder + "\\" + entry);
    }
    return folder;
}

// The shell's tree delete as the product calls it (the wide form, a one-entry list), after
// ERROR_INVALID_HANDLE was set.
std::string ShellDelete(const std::string& folder) {
    machine::WideString list = machine::WideOf(folder);
    list.push_back('\0');
    list.push_back('\0');
    SHFILEOPSTRUCTW request = {};
    request.wFunc = FO_DELETE;
    request.pFrom = list.data();
    request.fFlags = FOF_NOCONFIRMATION | FOF_SIMPLEPROGRESS | FOF_NOERRORUI;
    request.lpszProgressTitle = L"Deleting Files";
    SetLastError(ERROR_INVALID_HANDLE);
    int result = SHFileOperationW(&request);
    DWORD lastError = GetLastError();
    return Num(result) + "; last error " + Num(lastError);
}

// ---- The shell delete ------------------------------------------------------------------------

std::string DeleteExistingTree() {
    std::string folder = Tree("tree", {"a.txt", "sub\\", "sub\\b.txt"});
    std::string result = ShellDelete(folder);
    return result + "; left " + Left(folder);
}

std::string DeleteMissingFolder() {
    return ShellDelete(machine::Scratch() + "\\missing");
}

std::string DeleteFolderWithMissingParent() {
    return ShellDelete(machine::Scratch() + "\\missing\\tree");
}

std::string DeleteHeld(bool shareDelete) {
    std::string folder = Tree("tree", {"a.txt", "held.txt", "z.txt"});
    int hold = machine::Hold(folder + "\\held.txt", shareDelete);
    if (!hold) return "set-up: could not hold the file";
    std::string result = ShellDelete(folder);
    std::string whileHeld = Left(folder);
    machine::Release(hold);
    return result + "; left " + whileHeld + "; after the holder ends " + Left(folder);
}
std::string DeleteHeldFile() {
    return DeleteHeld(false);
}
std::string DeleteHeldFileSharingDelete() {
    return DeleteHeld(true);
}

std::string DeleteWithRunningProgram() {
    std::string folder = Tree("tree", {"a.txt", "z.txt"});
    std::string program = folder + "\\run.exe";
    machine::Child child;
    if (!CopyFileA(machine::RunnerPath().c_str(), program.c_str(), FALSE) ||
        !machine::Start(program, machine::Scratch(), machine::ChildMode::Idle, &child))
        return "set-up: could not start the program";
    std::string result = ShellDelete(folder);
    result += "; left " + Left(folder);
    machine::End(&child);
    return result;
}

std::string DeleteCurrentFolderOfAnother() {
    std::string folder = Tree("tree", {"a.txt", "sub\\", "z.txt"});
    machine::Child child;
    if (!machine::Start(machine::RunnerPath(), folder, machine::ChildMode::Idle, &child))
        return "set-up: could not start the program";
    std::string result = ShellDelete(folder);
    result += "; left " + Left(folder);
    machine::End(&child);
    return result;
}

// ---- Whether an entry can go now, told without deleting it --------------------------------
// As the removal asks before anything goes: an open for deletion as itself, sharing as a deleter
// may, and for a file the delete mark set and taken back through that handle.
typedef BOOL(WINAPI* SetFileInformationFn)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
std::string ProbeDeletion(const std::string& path, bool file) {
    HANDLE entry = CreateFileW(machine::WideOf(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (entry == INVALID_HANDLE_VALUE) return "open fails, " + Num(GetLastError());
    std::string out = "opens";
    if (file) {
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        SetFileInformationFn setInformation =
            kernel ? (SetFileInformationFn)(void (*)(void))GetProcAddress(kernel, "SetFileInformationByHandle") : NULL;
        if (!setInformation) return "no SetFileInformationByHandle";
        FILE_DISPOSITION_INFO disposition;
        disposition.DeleteFile = TRUE;
        BOOL marked = setInformation(entry, FileDispositionInfo, &disposition, sizeof disposition);
        out += marked ? "; marks" : "; mark refused, " + Num(GetLastError());
        disposition.DeleteFile = FALSE;
        if (marked && !setInformation(entry, FileDispositionInfo, &disposition, sizeof disposition))
            out += "; mark kept, " + Num(GetLastError());
    }
    CloseHandle(entry);
    return out + (machine::Exists(path) ? "; still there" : "; gone");
}
std::string ProbeHeld(bool shareDelete) {
    std::string folder = Tree("probe", {"held.txt"});
    int hold = machine::Hold(folder + "\\held.txt", shareDelete);
    if (!hold) return "set-up: could not hold the file";
    std::string result = ProbeDeletion(folder + "\\held.txt", true);
    machine::Release(hold);
    return result;
}
std::string ProbeHeldFile() {
    return ProbeHeld(false);
}
std::string ProbeHeldFileSharingDelete() {
    return ProbeHeld(true);
}
std::string ProbeRunningProgram() {
    std::string folder = Tree("probe", {});
    std::string program = folder + "\\run.exe";
    machine::Child child;
    if (!CopyFileA(machine::RunnerPath().c_str(), program.c_str(), FALSE) ||
        !machine::Start(program, machine::Scratch(), machine::ChildMode::Idle, &child))
        return "set-up: could not start the program";
    std::string result = ProbeDeletion(program, true);
    machine::End(&child);
    return result;
}
std::string ProbeCurrentFolderOfAnother() {
    std::string folder = Tree("probe", {"sub\\"});
    machine::Child child;
    if (!machine::Start(machine::RunnerPath(), folder + "\\sub", machine::ChildMode::Idle, &child))
        return "set-up: could not start the program";
    std::string result = ProbeDeletion(folder + "\\sub", false) + "; its parent " + ProbeDeletion(folder, false);
    machine::End(&child);
    return result;
}
std::string ProbeFreeFile() {
    std::string folder = Tree("probe", {"free.txt"});
    return ProbeDeletion(folder + "\\free.txt", true);
}

// ---- Read-only files ------------------------------------------------------------------------

std::string DeleteReadOnlyFile() {
    std::string folder = Tree("tree", {"a.txt"});
    SetFileAttributesA((folder + "\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    std::string attributes = Hex(GetFileAttributesA((folder + "\\a.txt").c_str()));
    SetLastError(0);
    BOOL deleted = DeleteFileW(machine::WideOf(folder + "\\a.txt").c_str());
    std::string out = deleted ? "deleted" : "not deleted, " + Num(GetLastError());
    return attributes + "; " + out + "; left " + Left(folder);
}

// A folder's own read-only attribute, as the removal must leave it on a folder it keeps.
std::string ReadOnlyFolder() {
    std::string folder = Tree("tree", {"sub\\"}) + "\\sub";
    SetLastError(0);
    BOOL set = SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_READONLY);
    std::string out = set ? "set" : "not set, " + Num(GetLastError());
    return out + "; " + Hex(GetFileAttributesA(folder.c_str()));
}

// A folder found empty goes as the empty folder it is: what another program put in it since keeps it.
std::string RemoveFolderNotEmpty() {
    std::string folder = Tree("tree", {"sub\\", "sub\\new.txt"}) + "\\sub";
    SetLastError(0);
    BOOL removed = RemoveDirectoryW(machine::WideOf(folder).c_str());
    std::string out = removed ? "removed" : "not removed, " + Num(GetLastError());
    return out + "; left " + Left(folder);
}

std::string ShellDeleteReadOnlyFile() {
    std::string folder = Tree("tree", {"a.txt", "sub\\", "sub\\b.txt"});
    SetFileAttributesA((folder + "\\a.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((folder + "\\sub\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    std::string result = ShellDelete(folder);
    result = result.substr(0, result.find(';'));
    return result + "; left " + Left(folder);
}

// ---- Searches --------------------------------------------------------------------------------

std::string Search(const std::string& pattern) {
    std::string folder = Tree("search", {"a.txt", "b.c.d", "README", "sub\\"});
    WIN32_FIND_DATAA entry;
    SetLastError(0);
    HANDLE search = FindFirstFileA((folder + "\\" + pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return "INVALID_HANDLE_VALUE; last error " + Num(GetLastError());
    std::string names;
    do names += (names.empty() ? "" : " ") + std::string(entry.cFileName);
    while (FindNextFileA(search, &entry));
    names += "; then " + Num(GetLastError());
    FindClose(search);
    return names;
}
std::string SearchNoExtension() {
    return Search("*.");
}
std::string SearchEverything() {
    return Search("*.*");
}
// As the edition probe searches: a plain name.
std::string SearchNoMatch() {
    return Search("missing.txt");
}
std::string SearchMissingFolder() {
    return Search("missing\\*.*");
}

std::string CloseInvalidSearch() {
    SetLastError(0);
    BOOL closed = FindClose(INVALID_HANDLE_VALUE);
    return Num(closed) + "; last error " + Num(GetLastError());
}

// ---- Paths --------------------------------------------------------------------------------

// A drive letter and colon without a backslash: the current folder on that drive, not its root.
std::string BareDrive() {
    std::string folder = Tree("current", {"here.txt"});
    char before[MAX_PATH] = "";
    DWORD length = GetCurrentDirectoryA(sizeof before, before);
    if (length == 0 || length >= sizeof before || !SetCurrentDirectoryA(folder.c_str()))
        return "set-up: could not enter the folder";
    std::string drive = folder.substr(0, 2);
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((drive + "*.*").c_str(), &entry);
    std::string names;
    if (search != INVALID_HANDLE_VALUE) {
        do names += (names.empty() ? "" : " ") + std::string(entry.cFileName);
        while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    bool found = GetFileAttributesA((drive + "here.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
    SetCurrentDirectoryA(before);
    return "C:*.* lists " + (names.empty() ? std::string("nothing") : names) + "; C:here.txt " +
           (found ? "found" : "not found");
}

// ---- The hand-over's platform calls ----------------------------------------------------------

bool GoneWithin(const std::string& path, DWORD milliseconds) {
    for (DWORD waited = 0;; waited += 20) {
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
        if (waited >= milliseconds) return false;
        machine::Pause(20);
    }
}

// The copy, a delete-on-close hold with the given access, the start.
std::string StartedCopyHeld(DWORD access, DWORD flags) {
    const std::string copyPath = machine::Scratch() + "\\Del1A2B.tmp";
    const char* copy = copyPath.c_str();
    if (!CopyFileA(machine::RunnerPath().c_str(), copy, TRUE)) return "set-up: no copy";
    HANDLE hold = CreateFileA(copy, access, FILE_SHARE_READ, NULL, OPEN_EXISTING, flags, NULL);
    std::string out = hold != INVALID_HANDLE_VALUE ? "held" : "not held (" + Num(GetLastError()) + ")";
    machine::Child child;
    out += machine::Start(copy, machine::Scratch(), machine::ChildMode::Idle, &child) ? "; started" : "; not started";
    if (hold != INVALID_HANDLE_VALUE) CloseHandle(hold);
    out += GetFileAttributesA(copy) != INVALID_FILE_ATTRIBUTES ? "; there while it runs" : "; gone while it runs";
    machine::End(&child);
    // Gone within about 0.1 s on an idle machine; a loaded one can delay Wine's delete by seconds.
    out += GoneWithin(copy, 10000) ? "; gone once it ended" : "; still there after it ended";
    return out;
}

// ---- Sharing, holds, hard links and renames: what the hand-over's copy relies on -----------------

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The launcher's hold on its copy: reading, sharing reading only, deleted on close, as itself.
const DWORD kHoldFlags = FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT;

HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING, DWORD flags = 0) {
    return CreateFileA(path.c_str(), access, share, NULL, disposition, flags, NULL);
}
HANDLE HoldAsTheLauncher(const std::string& path) {
    return Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, kHoldFlags);
}

// "ok", or the error an open, a call or a close left.
std::string Outcome(BOOL done) {
    return done ? "ok" : Num(GetLastError());
}
// Opens, closes at once, and says how it went.
std::string TryOpen(const std::string& path, DWORD access, DWORD share) {
    HANDLE file = Open(path, access, share);
    if (file == INVALID_HANDLE_VALUE) return Num(GetLastError());
    CloseHandle(file);
    return "ok";
}

// What is in a file, as text; "(gone)" when it cannot be opened.
std::string Content(const std::string& path) {
    HANDLE file = Open(path, GENERIC_READ, kShareAll);
    if (file == INVALID_HANDLE_VALUE) return "(gone)";
    char text[512];
    DWORD got = 0;
    BOOL read = ReadFile(file, text, sizeof text, &got, NULL);
    CloseHandle(file);
    return read ? std::string(text, got) : "(unreadable)";
}

std::string StartOf(const std::string& program) {
    machine::Child child;
    if (!machine::Start(program, machine::Scratch(), machine::ChildMode::Idle, &child)) return "not started";
    machine::End(&child);
    return "started";
}

std::string StartWhileAWriterHoldsIt() {
    std::string program = machine::Scratch() + "\\run.exe";
    if (!CopyFileA(machine::RunnerPath().c_str(), program.c_str(), FALSE))
        return "set-up: no program, " + Num(GetLastError());
    HANDLE writer = Open(program, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE);
    if (writer == INVALID_HANDLE_VALUE) return "set-up: no writer";
    std::string out = "while a writer sharing reading and deletion holds it: " + StartOf(program);
    CloseHandle(writer);
    return out + "; once it let go: " + StartOf(program);
}

std::string CreateNewOnTakenNames() {
    std::string folder = Tree("names", {"taken.tmp", "target.txt"});
    std::string out = "a file: ";
    HANDLE file = Open(folder + "\\taken.tmp", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    out += file == INVALID_HANDLE_VALUE ? Num(GetLastError()) : "created";
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!machine::MakeFileLink(folder + "\\link.tmp", folder + "\\target.txt")) return "set-up: no link";
    file = Open(folder + "\\link.tmp", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    out += "; a file link: " + (file == INVALID_HANDLE_VALUE ? Num(GetLastError()) : std::string("created"));
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    bool kept = Content(folder + "\\target.txt") == folder + "\\target.txt";
    return out + (kept ? ", its target unchanged" : ", its target changed");
}

// Another handle's attempts on a file the launcher holds, then what is left once it lets go.
std::string HeldCopyAgainstOthers() {
    std::string folder = Tree("held", {"copy.exe"});
    std::string copy = folder + "\\copy.exe", second = folder + "\\second.exe";
    HANDLE hold = HoldAsTheLauncher(copy);
    if (hold == INVALID_HANDLE_VALUE) return "not held, " + Num(GetLastError());
    std::string out = "write " + TryOpen(copy, GENERIC_WRITE, kShareAll);
    out += "; read " + TryOpen(copy, GENERIC_READ, kShareAll);
    out += "; rename " + Outcome(MoveFileA(copy.c_str(), (folder + "\\moved.exe").c_str()));
    out += "; delete " + Outcome(DeleteFileA(copy.c_str()));
    out += "; hard link " + Outcome(CreateHardLinkA(second.c_str(), copy.c_str(), NULL));
    out += "; write through it " + TryOpen(second, GENERIC_WRITE, kShareAll);
    CloseHandle(hold);
    return out + "; released: left " + Left(folder);
}

std::string RenameFolderHoldingAHeldFile() {
    std::string folder = Tree("temp", {"copy.exe"});
    HANDLE hold = HoldAsTheLauncher(folder + "\\copy.exe");
    if (hold == INVALID_HANDLE_VALUE) return "not held, " + Num(GetLastError());
    std::string out =
        MoveFileA(folder.c_str(), (folder + "-moved").c_str()) ? "renamed" : "not renamed, " + Num(GetLastError());
    CloseHandle(hold);
    return out;
}

std::string HoldWhileAnotherHolds() {
    std::string folder = Tree("scanned", {"a.exe", "b.exe", "c.exe"});
    auto holdNow = [](const std::string& path) {
        HANDLE hold = HoldAsTheLauncher(path);
        if (hold == INVALID_HANDLE_VALUE) return Num(GetLastError());
        CloseHandle(hold);
        return std::string("held");
    };
    int reader = machine::Hold(folder + "\\a.exe", false);
    if (!reader) return "set-up: no reader";
    std::string out = "a reader sharing reading: " + holdNow(folder + "\\a.exe");
    machine::Release(reader);
    reader = machine::Hold(folder + "\\b.exe", true);
    if (!reader) return "set-up: no reader";
    out += "; a reader sharing reading and deletion: " + holdNow(folder + "\\b.exe");
    machine::Release(reader);
    HANDLE writer = Open(folder + "\\c.exe", GENERIC_WRITE, kShareAll);
    if (writer == INVALID_HANDLE_VALUE) return "set-up: no writer";
    out += "; a writer sharing everything: " + holdNow(folder + "\\c.exe");
    CloseHandle(writer);
    return out;
}

// The identity GetFileInformationByHandle gives: volume and file index.
std::string IdentityOf(const std::string& path) {
    HANDLE file = Open(path, 0, kShareAll);
    if (file == INVALID_HANDLE_VALUE) return "(not opened)";
    BY_HANDLE_FILE_INFORMATION information;
    BOOL got = GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    if (!got) return "(no information)";
    char text[40];
    snprintf(text, sizeof text, "%lx:%lx:%lx", (unsigned long)information.dwVolumeSerialNumber,
             (unsigned long)information.nFileIndexHigh, (unsigned long)information.nFileIndexLow);
    return text;
}

std::string FileIdentity() {
    std::string folder = Tree("identity", {"a.exe"});
    std::string a = folder + "\\a.exe", b = folder + "\\b.exe", c = folder + "\\c.exe";
    std::string first = IdentityOf(a);
    auto same = [&first](const std::string& other) { return other == first ? "the same" : "another"; };
    std::string out = std::string("opened again: ") + same(IdentityOf(a));
    if (!CreateHardLinkA(c.c_str(), a.c_str(), NULL)) return "set-up: no hard link";
    out += std::string("; a hard link: ") + same(IdentityOf(c));
    if (!MoveFileA(a.c_str(), b.c_str()) || !machine::MakeFile(a)) return "set-up: no rename";
    out += std::string("; renamed: ") + same(IdentityOf(b)) + "; a new file at the name: " + same(IdentityOf(a));
    return out;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

// The launcher's hold on a copy whose folder another program renames away, putting a file of its
// own at the copy's old name where it can: where the hold's final path then leads, what that
// path names, and what the hold's last close leaves.
std::string FinalPathAfterFolderRenamed() {
    std::string folder = Tree("temp", {"copy.exe"}), moved = folder + "-moved", copy = folder + "\\copy.exe";
    HANDLE hold = HoldAsTheLauncher(copy);
    if (hold == INVALID_HANDLE_VALUE) return "not held, " + Num(GetLastError());
    std::string held = IdentityOf(copy);
    std::string out = MoveFileA(folder.c_str(), moved.c_str()) ? "renamed" : "not renamed, " + Num(GetLastError());
    if (GetFileAttributesA(copy.c_str()) == INVALID_FILE_ATTRIBUTES) machine::MakeFile(copy);
    static WCHAR finalPath[32768];
    finalPath[0] = 0;
    DWORD length = GetFinalPathNameByHandleW(hold, finalPath, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    std::string seen = machine::Utf8Of(finalPath);
    if (length == 0 || length >= 32768 || seen.compare(0, 4, "\\\\?\\") != 0) {
        out += "; no final path, " + Num(GetLastError());
    } else {
        out += SameNoCase(seen, "\\\\?\\" + copy)                   ? "; final path the copy's path"
               : SameNoCase(seen, "\\\\?\\" + moved + "\\copy.exe") ? "; final path the moved copy's path"
                                                                    : "; final path elsewhere";
        out += IdentityOf(seen.substr(4)) == held ? ", naming the held file" : ", naming another file";
    }
    CloseHandle(hold);
    return out + "; released: left " + Left(folder) + ", moved " + Left(moved);
}

std::string StartedCopyDeletedOnClose() {
    return StartedCopyHeld(0, FILE_FLAG_DELETE_ON_CLOSE);
}
// As the launcher holds it now: for reading, as itself.
std::string StartedCopyHeldForReading() {
    return StartedCopyHeld(GENERIC_READ, kHoldFlags);
}

std::string IdleWaitForPumpingChild() {
    machine::Child child;
    if (!machine::Start(machine::RunnerPath(), machine::Scratch(), machine::ChildMode::Pump, &child))
        return "set-up: could not start the program";
    // Idle within about 0.2 s on an idle machine; the limit only has to outlast a loaded one's start.
    DWORD result = WaitForInputIdle(child.process, 30000);
    machine::End(&child);
    return Num(result);
}

// ---- Processes: the launcher's suspended start, its end, and the child's wait ----------------

typedef BOOL(WINAPI* QueryImageNameFn)(HANDLE, DWORD, LPWSTR, LPDWORD);

// The runner's copy in the scratch folder, started suspended; empty when it did not start.
std::string StartSuspended(const std::string& name, machine::Child* child) {
    std::string program = machine::Scratch() + "\\" + name;
    if (!CopyFileA(machine::RunnerPath().c_str(), program.c_str(), FALSE)) return "";
    return machine::Start(program, machine::Scratch(), machine::ChildMode::Idle, child, true) ? program : "";
}

// As the launcher learns the started image: the Win32 form, into a buffer that fits it and into
// one a character short.
std::string ImageOf(HANDLE process, const std::string& program) {
    QueryImageNameFn imageNameOf;
    if (!FindKernelCall("QueryFullProcessImageNameW", &imageNameOf)) return "no QueryFullProcessImageNameW";
    WCHAR image[MAX_PATH];
    image[0] = 0;
    DWORD size = MAX_PATH;
    if (!imageNameOf(process, 0, image, &size)) return "not learnt, " + Num(GetLastError());
    std::string seen = machine::Utf8Of(image);
    std::string out = seen == program             ? "the started path"
                      : SameNoCase(seen, program) ? "the started path in other case"
                                                  : "another path '" + seen + "'";
    out += size == seen.size() ? ", its length" : ", size " + Num(size) + " for " + Num(seen.size());
    DWORD tight = (DWORD)seen.size();
    SetLastError(0);
    BOOL fits = imageNameOf(process, 0, image, &tight);
    return out + (fits ? "; into its length: given" : "; into its length: " + Num(GetLastError()));
}

std::string SuspendedStart() {
    machine::Child child;
    std::string program = StartSuspended("run.exe", &child);
    if (program.empty()) return "set-up: could not start the program";
    std::string out = "image " + ImageOf(child.process, program);
    out += "; a wait " + Num(WaitForSingleObject(child.process, 200));
    SetLastError(0);
    DWORD resumed = ResumeThread(child.process);
    out += "; resume by the process handle " + (resumed == (DWORD)-1 ? "-1, " + Num(GetLastError()) : Num(resumed));
    out += "; resume " + Num(ResumeThread(child.thread));
    out += ", again " + Num(ResumeThread(child.thread));
    machine::End(&child);
    return out;
}

// The launcher's end of a started image that is not its copy: held as the launcher holds it, the
// process ended unrun and waited for, then the hold let go.
std::string SuspendedStartTerminated() {
    const std::string copy = machine::Scratch() + "\\Del1A2C.tmp";
    if (!CopyFileA(machine::RunnerPath().c_str(), copy.c_str(), TRUE)) return "set-up: no copy";
    HANDLE hold = HoldAsTheLauncher(copy);
    if (hold == INVALID_HANDLE_VALUE) return "set-up: not held, " + Num(GetLastError());
    machine::Child child;
    if (!machine::Start(copy, machine::Scratch(), machine::ChildMode::Idle, &child, true)) {
        CloseHandle(hold);
        return "set-up: not started";
    }
    std::string out = "terminate " + Outcome(TerminateProcess(child.process, 1));
    out += "; a wait " + Num(WaitForSingleObject(child.process, 1000));
    SetLastError(0);
    out += "; terminate again " + Outcome(TerminateProcess(child.process, 1));
    CloseHandle(hold);
    out += machine::Exists(copy) ? "; released: still there" : "; released: gone";
    machine::End(&child);
    return out;
}

std::string MsgWaitOn(HANDLE process, DWORD milliseconds) {
    return Num(MsgWaitForMultipleObjects(1, &process, FALSE, milliseconds, QS_ALLINPUT));
}
// What the first message to retrieve is, as "message wParam", "none" when there is none.
std::string Retrieved() {
    MSG message;
    if (!PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) return "none";
    return (message.message == WM_QUIT ? std::string("WM_QUIT") : Num(message.message)) + " " +
           Num((long long)message.wParam);
}
// The queue emptied, so that nothing an earlier row left wakes a wait.
void EmptyQueue() {
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
    }
}

// The child's wait on the launcher as it makes it: all input waking it, on a process that runs,
// with a message posted to its own queue, and once the process has ended.
std::string MsgWaitOnAChild() {
    machine::Child child;
    if (!machine::Start(machine::RunnerPath(), machine::Scratch(), machine::ChildMode::Idle, &child))
        return "set-up: could not start the program";
    EmptyQueue();
    std::string out = "running " + MsgWaitOn(child.process, 100);
    PostMessageA(NULL, WM_USER + 5, 1, 0);
    out += "; a message posted " + MsgWaitOn(child.process, 100);
    out += ", retrieved " + Retrieved();
    out += ", then " + MsgWaitOn(child.process, 100);
    machine::Finish(&child);
    out += "; ended " + MsgWaitOn(child.process, 1000);
    machine::End(&child);
    return out;
}

// The quit message wakes the wait; taken and put back, it is what GetMessageA then gives.
std::string QuitDuringMsgWait() {
    machine::Child child;
    if (!machine::Start(machine::RunnerPath(), machine::Scratch(), machine::ChildMode::Idle, &child))
        return "set-up: could not start the program";
    EmptyQueue();
    PostQuitMessage(7);
    std::string out = "wait " + MsgWaitOn(child.process, 100);
    MSG message = {};
    out += PeekMessageA(&message, NULL, 0, 0, PM_REMOVE) && message.message == WM_QUIT
               ? "; WM_QUIT " + Num((long long)message.wParam)
               : "; no WM_QUIT";
    PostQuitMessage((int)message.wParam);
    BOOL got = GetMessageA(&message, NULL, 0, 0);
    out += "; put back, GetMessageA " + Num(got) + " " +
           (message.message == WM_QUIT ? std::string("WM_QUIT") : Num(message.message)) + " " +
           Num((long long)message.wParam);
    out += "; then " + Retrieved();
    machine::End(&child);
    return out;
}

// A message posted after the quit message still comes first.
std::string GetMessageAfterQuit() {
    EmptyQueue();
    PostQuitMessage(3);
    PostMessageA(NULL, WM_USER + 6, 2, 0);
    std::string out;
    for (int i = 0; i < 2; ++i) {
        MSG message;
        BOOL got = GetMessageA(&message, NULL, 0, 0);
        out += (out.empty() ? "" : "; ") + Num(got) + " " +
               (message.message == WM_QUIT ? std::string("WM_QUIT") : Num(message.message)) + " " +
               Num((long long)message.wParam);
    }
    return out + "; then " + Retrieved();
}

// The launcher's handle on itself as it duplicates it for the child, which tells it from any other
// value by GetProcessId and waits on it with all input waking the wait.
std::string ProcessIdOf(HANDLE handle) {
    SetLastError(0);
    DWORD id = GetProcessId(handle);
    return id == GetCurrentProcessId() ? "its own id" : id ? "another id" : "0, " + Num(GetLastError());
}
std::string HandleOnItself() {
    HANDLE self = NULL, bare = NULL;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0) ||
        !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &bare, SYNCHRONIZE, FALSE, 0))
        return "set-up: not duplicated, " + Num(GetLastError());
    HANDLE event = CreateEventA(NULL, TRUE, FALSE, NULL);
    EmptyQueue();
    std::string out = "GetProcessId " + ProcessIdOf(self) + "; of the pseudo handle " +
                      ProcessIdOf(GetCurrentProcess()) + "; synchronize only " + ProcessIdOf(bare) + "; an event " +
                      ProcessIdOf(event) + "; a wait on it " + MsgWaitOn(self, 100);
    CloseHandle(event);
    CloseHandle(bare);
    out += "; closed " + Outcome(CloseHandle(self));
    return out;
}

// The launcher's idle wait, as it makes it: its result, and whether it took the whole time-out.
std::string IdleWait(HANDLE process) {
    DWORD start = GetTickCount();
    DWORD result = WaitForInputIdle(process, 1000);
    DWORD took = GetTickCount() - start;
    return (result == WAIT_FAILED ? std::string("WAIT_FAILED") : Num(result)) +
           (took >= 900 ? " after the time-out" : " at once");
}

// The launcher's idle wait on a child that never makes a message queue, and on one that ended.
std::string IdleWaitForChildWithoutQueue() {
    machine::Child child;
    if (!machine::Start(machine::RunnerPath(), machine::Scratch(), machine::ChildMode::Idle, &child))
        return "set-up: could not start the program";
    std::string out = IdleWait(child.process);
    machine::Finish(&child);
    out += "; ended " + IdleWait(child.process);
    machine::End(&child);
    return out;
}

// ---- Windows ---------------------------------------------------------------------------------

bool g_destroyed = false;
LRESULT CALLBACK DestroyedInCreate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) DestroyWindow(hwnd);
    if (message == WM_DESTROY) g_destroyed = true;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::string WindowDestroyedInCreate() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DestroyedInCreate;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = "TablesDestroyedInCreate";
    // Registered once per process (the simulation has no UnregisterClassA; a fresh one forgets it).
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return "set-up: class not registered (" + Num(GetLastError()) + ")";
    g_destroyed = false;
    SetLastError(0);
    HWND hwnd = CreateWindowExA(0, windowClass.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL,
                                windowClass.hInstance, NULL);
    std::string out = hwnd ? "a window" : "NULL";
    out += "; last error " + Num(GetLastError()) + (g_destroyed ? "; WM_DESTROY seen" : "; no WM_DESTROY");
    if (hwnd) DestroyWindow(hwnd);
    return out;
}

// A class of the row's own with DefWindowProcA: its atom, or 0 with the last error kept.
ATOM RegisterPlain(const char* name) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.lpszClassName = name;
    return RegisterClassExA(&windowClass);
}
HWND PlainWindow(const char* className, const char* title) {
    return CreateWindowExA(0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, NULL, NULL, GetModuleHandleA(NULL),
                           NULL);
}
std::string Registered(ATOM atom) {
    return atom ? "an atom" : "0, " + Num(GetLastError());
}
std::string Made(HWND hwnd) {
    return hwnd ? "a window" : "NULL, " + Num(GetLastError());
}

// As a test window's class is registered once per process and asked for again.
std::string ClassRegisteredTwice() {
    SetLastError(0);
    std::string out = "first " + Registered(RegisterPlain("TablesTwice"));
    SetLastError(0);
    out += "; second " + Registered(RegisterPlain("TablesTwice"));
    SetLastError(0);
    HWND hwnd = PlainWindow("TablesTwice", "");
    out += "; then " + Made(hwnd);
    if (hwnd) DestroyWindow(hwnd);
    return out;
}

// As WinMain loads its title and class name and goes on with what it got.
std::string MissingStringsAsNames() {
    char title[100], name[100];
    std::memset(title, 'x', sizeof title);
    std::memset(name, 'x', sizeof name);
    SetLastError(0);
    int loaded = LoadStringA(GetModuleHandleA(NULL), 60001, title, sizeof title);
    std::string out = "LoadStringA " + Num(loaded) + (title[0] == 0 ? ", emptied" : ", left as it was");
    LoadStringA(GetModuleHandleA(NULL), 60002, name, sizeof name);
    if (title[0] != 0 || name[0] != 0) return out;
    SetLastError(0);
    out += "; a class of that name " + Registered(RegisterPlain(name));
    SetLastError(0);
    HWND hwnd = PlainWindow(name, title);
    out += "; its window " + Made(hwnd);
    if (hwnd) DestroyWindow(hwnd);
    SetLastError(0);
    hwnd = PlainWindow("TablesNeverRegistered", title);
    out += "; a window of a class never registered " + Made(hwnd);
    if (hwnd) DestroyWindow(hwnd);
    return out;
}

std::string PostToDestroyedWindow() {
    if (!RegisterPlain("TablesPosted")) return "set-up: class not registered (" + Num(GetLastError()) + ")";
    HWND hwnd = PlainWindow("TablesPosted", "");
    if (!hwnd) return "set-up: no window";
    EmptyQueue();
    std::string out = "posted " + Outcome(PostMessageA(hwnd, WM_USER + 3, 0, 0));
    DestroyWindow(hwnd);
    out += "; destroyed: queued for it " + Retrieved();
    SetLastError(0);
    out += "; posted then " + Outcome(PostMessageA(hwnd, WM_USER + 3, 0, 0));
    return out;
}

// A box whose owner is gone, as the flow's boxes would be had the main window gone first.
std::string BoxOwnedByDestroyedWindow() {
    RegisterPlain("TablesBoxOwner");
    HWND hwnd = PlainWindow("TablesBoxOwner", "");
    if (!hwnd) return "set-up: no window";
    DestroyWindow(hwnd);
    SetLastError(0);
    int answer = MessageBoxA(hwnd, "text", "caption", MB_OKCANCEL);
    return Num(answer) + ", " + Num(GetLastError());
}

// ---- Links -----------------------------------------------------------------------------------

// The user's folder a link points to, and the folder the link is in.
struct Linked {
    std::string target, link;
};
// What is left of the tree holding the link, and of what the link points to.
std::string WhatIsLeft(const Linked& l) {
    return "; tree " + Left(machine::Scratch() + "\\tree") + "; target " + Left(l.target);
}
bool LayOutLink(bool folderLink, Linked* out) {
    out->target = Tree("target", {"mine.txt"});
    out->link = machine::Scratch() + "\\tree\\link";
    machine::MakeFolder(machine::Scratch() + "\\tree");
    machine::MakeFile(machine::Scratch() + "\\tree\\a.txt");
    return folderLink ? machine::MakeFolderLink(out->link, out->target)
                      : machine::MakeFileLink(out->link, out->target + "\\mine.txt");
}

std::string AttributesSeen(const std::string& path) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path.c_str(), &entry);
    std::string found = search == INVALID_HANDLE_VALUE ? "not found" : Hex(entry.dwFileAttributes);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    return Hex(GetFileAttributesA(path.c_str())) + ", found as " + found;
}

std::string FolderLinkAttributes() {
    Linked l;
    if (!LayOutLink(true, &l)) return "set-up: no link";
    return AttributesSeen(l.link);
}

std::string FolderLinkRemoveDirectory() {
    Linked l;
    if (!LayOutLink(true, &l)) return "set-up: no link";
    SetLastError(0);
    BOOL removed = RemoveDirectoryW(machine::WideOf(l.link).c_str());
    std::string out = removed ? "removed" : "not removed, " + Num(GetLastError());
    return out + WhatIsLeft(l);
}

std::string FolderLinkDeleteFile() {
    Linked l;
    if (!LayOutLink(true, &l)) return "set-up: no link";
    SetLastError(0);
    BOOL deleted = DeleteFileW(machine::WideOf(l.link).c_str());
    std::string out = deleted ? "deleted" : "not deleted, " + Num(GetLastError());
    return out + WhatIsLeft(l);
}

std::string FolderLinkShellDelete() {
    Linked l;
    if (!LayOutLink(true, &l)) return "set-up: no link";
    std::string result = ShellDelete(machine::Scratch() + "\\tree");
    result = result.substr(0, result.find(';'));
    return result + WhatIsLeft(l);
}

std::string FileLinkAttributes() {
    Linked l;
    if (!LayOutLink(false, &l)) return "set-up: no link";
    return AttributesSeen(l.link);
}

std::string FileLinkDeleteFile() {
    Linked l;
    if (!LayOutLink(false, &l)) return "set-up: no link";
    SetLastError(0);
    BOOL deleted = DeleteFileW(machine::WideOf(l.link).c_str());
    std::string out = deleted ? "deleted" : "not deleted, " + Num(GetLastError());
    return out + WhatIsLeft(l);
}

// A delete-on-close hold on a file link opened as itself, its delete mark then taken back through
// the hold, closed: what goes. The hand-over holds its copy this way; a racer may have put a link
// at the copy's name.
std::string FileLinkHeldDeleteOnClose() {
    Linked l;
    if (!LayOutLink(false, &l)) return "set-up: no link";
    HANDLE hold = CreateFileA(l.link.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (hold == INVALID_HANDLE_VALUE) return "not opened, " + Num(GetLastError());
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = FALSE;
    BOOL takenBack = SetFileInformationByHandle(hold, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(hold);
    return std::string(takenBack ? "mark taken back" : "mark not taken back, " + Num(GetLastError())) + WhatIsLeft(l);
}

// Where an entry opened as itself leads, by its final path: its own place, the link's target, or
// elsewhere. Looked up at run time, as the product does.
std::string FinalPathOf(const std::string& path, const std::string& target) {
    typedef DWORD(WINAPI * GetFinalPathFn)(HANDLE, LPSTR, DWORD, DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    GetFinalPathFn finalPathOf =
        kernel ? (GetFinalPathFn)(void (*)(void))GetProcAddress(kernel, "GetFinalPathNameByHandleA") : NULL;
    if (!finalPathOf) return "no GetFinalPathNameByHandleA";
    HANDLE entry = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (entry == INVALID_HANDLE_VALUE) return "not opened, " + Num(GetLastError());
    char finalPath[2 * MAX_PATH] = "";
    DWORD length = finalPathOf(entry, finalPath, sizeof finalPath, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(entry);
    if (length == 0 || length >= sizeof finalPath) return "no final path, " + Num(GetLastError());
    auto same = [&finalPath](const std::string& place) {
        std::string expected = "\\\\?\\" + place;
        return expected.size() == strlen(finalPath) &&
               std::equal(expected.begin(), expected.end(), finalPath, [](char x, char y) {
                   return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
               });
    };
    return same(path) ? "its own place" : same(target) ? "the link's target" : std::string("elsewhere: ") + finalPath;
}

std::string FinalPathOfFile() {
    std::string folder = Tree("tree", {"a.txt"});
    return FinalPathOf(folder + "\\a.txt", "");
}

std::string FinalPathOfFileLink() {
    Linked l;
    if (!LayOutLink(false, &l)) return "set-up: no link";
    return FinalPathOf(l.link, l.target + "\\mine.txt");
}

// The launcher's hold on a file link at its copy's name, released: what goes.
std::string HoldOnAFileLinkReleased() {
    Linked l;
    if (!LayOutLink(false, &l)) return "set-up: no link";
    HANDLE hold = HoldAsTheLauncher(l.link);
    if (hold == INVALID_HANDLE_VALUE) return "not held, " + Num(GetLastError());
    CloseHandle(hold);
    return std::string("held; link ") + (machine::Exists(l.link) ? "kept" : "gone") + "; target " +
           (machine::Exists(l.target + "\\mine.txt") ? "kept" : "gone");
}

// ---- Registry links --------------------------------------------------------------------------

// A key of the table's own with a subkey and values, and a key holding a registry link to it.
const char kFactsKey[] = "Software\\TablesFacts";
struct KeyLinked {
    std::string target, holder, link;
};
bool LayOutKeyLink(KeyLinked* out) {
    machine::RemoveKeyOnFresh(HKEY_CURRENT_USER, kFactsKey);
    out->target = std::string(kFactsKey) + "\\Target";
    out->holder = std::string(kFactsKey) + "\\Holder";
    out->link = out->holder + "\\Link";
    return machine::MakeKey(HKEY_CURRENT_USER, out->target, "Top") &&
           machine::MakeKey(HKEY_CURRENT_USER, out->target + "\\Sub", "Deep") &&
           machine::MakeKey(HKEY_CURRENT_USER, out->holder, "") &&
           machine::MakeKeyLink(HKEY_CURRENT_USER, out->link, HKEY_CURRENT_USER, out->target);
}

LSTATUS OpenKey(const std::string& key, DWORD options, REGSAM access, HKEY* opened) {
    return RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), options, access, opened);
}

// The link itself and its target, after what a row did.
std::string KeysLeft(const KeyLinked& l) {
    HKEY link;
    LSTATUS opened = OpenKey(l.link, REG_OPTION_OPEN_LINK, KEY_READ, &link);
    if (opened == ERROR_SUCCESS) RegCloseKey(link);
    std::string target = !machine::KeyThere(HKEY_CURRENT_USER, l.target, "") ? "gone"
                         : machine::KeyThere(HKEY_CURRENT_USER, l.target, "Top") &&
                                 machine::KeyThere(HKEY_CURRENT_USER, l.target + "\\Sub", "Deep")
                             ? "whole"
                             : "partly gone";
    return std::string("; link ") + (opened == ERROR_SUCCESS ? "there" : "gone (" + Num(opened) + ")") + "; target " +
           target;
}

// Whether a key opened so is a link, as the removal tells, and what else it shows.
std::string KeySeen(HKEY key) {
    DWORD type = REG_NONE;
    LSTATUS link = RegQueryValueExA(key, "SymbolicLinkValue", NULL, &type, NULL, NULL);
    char name[256] = "";
    DWORD length = sizeof name;
    LSTATUS first = RegEnumKeyExA(key, 0, name, &length, NULL, NULL, NULL, NULL);
    LSTATUS top = RegQueryValueExA(key, "Top", NULL, NULL, NULL, NULL);
    return "SymbolicLinkValue " + (link == ERROR_SUCCESS ? "type " + Num(type) : Num(link)) + "; first subkey " +
           (first == ERROR_SUCCESS ? std::string(name) : Num(first)) + "; value Top " + Num(top);
}

std::string KeyLinkOpenedAsItself() {
    KeyLinked l;
    if (!LayOutKeyLink(&l)) return "set-up: no registry link";
    HKEY holder, link;
    char name[256] = "";
    DWORD length = sizeof name;
    if (OpenKey(l.holder, 0, KEY_READ, &holder) != ERROR_SUCCESS) return "set-up: holder not opened";
    LSTATUS listed = RegEnumKeyExA(holder, 0, name, &length, NULL, NULL, NULL, NULL);
    RegCloseKey(holder);
    std::string out = "listed as " + (listed == ERROR_SUCCESS ? std::string(name) : Num(listed));
    LSTATUS opened = OpenKey(l.link, REG_OPTION_OPEN_LINK, KEY_READ, &link);
    if (opened != ERROR_SUCCESS) return out + "; not opened, " + Num(opened);
    out += "; " + KeySeen(link);
    RegCloseKey(link);
    return out;
}

std::string KeyLinkOpenedThrough() {
    KeyLinked l;
    if (!LayOutKeyLink(&l)) return "set-up: no registry link";
    HKEY key;
    LSTATUS opened = OpenKey(l.link, 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) return "not opened, " + Num(opened);
    std::string out = KeySeen(key);
    RegCloseKey(key);
    return out;
}

std::string PlainKeyOpenedAsLink() {
    KeyLinked l;
    if (!LayOutKeyLink(&l)) return "set-up: no registry link";
    HKEY key;
    LSTATUS opened = OpenKey(l.target, REG_OPTION_OPEN_LINK, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) return "not opened, " + Num(opened);
    std::string out = KeySeen(key);
    RegCloseKey(key);
    return out;
}

// NtDeleteKey, looked up at run time as the product does.
std::string NtDeleteKeyOnLink(REGSAM access) {
    typedef LONG(WINAPI * DeleteKeyFn)(HANDLE);
    KeyLinked l;
    if (!LayOutKeyLink(&l)) return "set-up: no registry link";
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    DeleteKeyFn deleteKey = ntdll ? (DeleteKeyFn)(void (*)(void))GetProcAddress(ntdll, "NtDeleteKey") : NULL;
    if (!deleteKey) return "no NtDeleteKey";
    HKEY link;
    LSTATUS opened = OpenKey(l.link, REG_OPTION_OPEN_LINK, access, &link);
    if (opened != ERROR_SUCCESS) return "not opened, " + Num(opened);
    LONG status = deleteKey(link);
    RegCloseKey(link);
    return Hex((DWORD)status) + KeysLeft(l);
}
std::string NtDeleteKeyOnLinkWithDelete() {
    return NtDeleteKeyOnLink(KEY_READ | DELETE);
}
std::string NtDeleteKeyOnLinkWithoutDelete() {
    return NtDeleteKeyOnLink(KEY_READ);
}

// The shell's key delete as the product calls it, on the link and on the key holding it. Its
// result is not shown: the product does not look at it.
std::string ShellDeleteKey(bool ofHolder) {
    KeyLinked l;
    if (!LayOutKeyLink(&l)) return "set-up: no registry link";
    HKEY parent;
    if (OpenKey(ofHolder ? kFactsKey : l.holder, 0, KEY_SET_VALUE, &parent) != ERROR_SUCCESS)
        return "set-up: parent not opened";
    SHDeleteKeyW(parent, ofHolder ? L"Holder" : L"Link");
    RegCloseKey(parent);
    std::string holder = machine::KeyThere(HKEY_CURRENT_USER, l.holder, "") ? "holder there" : "holder gone";
    return holder + KeysLeft(l);
}
std::string ShellDeleteKeyLink() {
    return ShellDeleteKey(false);
}
std::string ShellDeleteKeyHoldingLink() {
    return ShellDeleteKey(true);
}

// Keys that are no links, with a value SymbolicLinkValue of another type than REG_LINK: what the
// walk sees of each, opened as itself.
std::string PlainKeysWithSymbolicLinkValue() {
    machine::RemoveKeyOnFresh(HKEY_CURRENT_USER, kFactsKey);
    std::string text = std::string(kFactsKey) + "\\Text", number = std::string(kFactsKey) + "\\Number";
    if (!machine::MakeKey(HKEY_CURRENT_USER, text, "SymbolicLinkValue") ||
        !machine::MakeKey(HKEY_CURRENT_USER, number, "SymbolicLinkValue", REG_DWORD))
        return "set-up: no keys";
    std::string out;
    for (const std::string& key : {text, number}) {
        HKEY opened;
        LSTATUS result = OpenKey(key, REG_OPTION_OPEN_LINK, KEY_READ, &opened);
        if (result != ERROR_SUCCESS) return "not opened, " + Num(result);
        out += (out.empty() ? "" : "; ") + KeySeen(opened);
        RegCloseKey(opened);
    }
    return out;
}

// The longest key name, listed into a buffer of its length and its NUL, and of its length only.
std::string LongestKeyNameListed() {
    machine::RemoveKeyOnFresh(HKEY_CURRENT_USER, kFactsKey);
    std::string names = std::string(kFactsKey) + "\\Long";
    HKEY key;
    if (!machine::MakeKey(HKEY_CURRENT_USER, names + "\\" + std::string(255, 'x'), "") ||
        OpenKey(names, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "set-up: no key";
    std::string out;
    for (DWORD room : {256, 255}) {
        WCHAR name[256] = L"";
        DWORD length = room;
        LSTATUS result = RegEnumKeyExW(key, 0, name, &length, NULL, NULL, NULL, NULL);
        out += (out.empty() ? "into " : "; into ") + Num(room) + ": " + Num(result);
        if (result == ERROR_SUCCESS) out += ", " + Num(length) + " characters";
    }
    RegCloseKey(key);
    return out;
}

// A key named with a letter the code page lacks ('\u03c3'), beside a key named as its best fit
// ('s'): how each form lists both, and what the second listed name opens (it has a value Sigma).
std::string KeyNamedOutsideCodePage() {
    machine::RemoveKeyOnFresh(HKEY_CURRENT_USER, kFactsKey);
    std::string names = std::string(kFactsKey) + "\\Names";
    HKEY key;
    if (!machine::MakeKey(HKEY_CURRENT_USER, names + "\\s", "") ||
        !machine::MakeKey(HKEY_CURRENT_USER, names + "\\\u03c3", "Sigma") ||
        OpenKey(names, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "set-up: no keys";
    std::string narrowList, wideList;
    char narrow[256] = "";
    WCHAR wide[256] = L"";
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof narrow;
        if (RegEnumKeyExA(key, i, narrow, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
        narrowList += std::string(i ? " " : "") + narrow;
    }
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, wide, &length, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
        wideList += (i ? " " : "") + machine::Utf8Of(wide);
    }
    // The last names listed are the second key's.
    HKEY second;
    LSTATUS narrowValue = RegOpenKeyExA(key, narrow, 0, KEY_READ, &second);
    if (narrowValue == ERROR_SUCCESS) {
        narrowValue = RegQueryValueExA(second, "Sigma", NULL, NULL, NULL, NULL);
        RegCloseKey(second);
    }
    LSTATUS wideValue = RegOpenKeyExW(key, wide, 0, KEY_READ, &second);
    if (wideValue == ERROR_SUCCESS) {
        wideValue = RegQueryValueExW(second, L"Sigma", NULL, NULL, NULL, NULL);
        RegCloseKey(second);
    }
    RegCloseKey(key);
    return "narrow " + narrowList + "; wide " + wideList + "; value Sigma by the narrow name " + Num(narrowValue) +
           ", by the wide name " + Num(wideValue);
}

// ---- Names, exactly ---------------------------------------------------------------------------

using machine::Literal;
using machine::Utf8Of;

// What a "\\?\" path shows of the entry: a file, a folder, or nothing.
std::string Kind(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Literal(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return "not found";
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? "folder" : "file";
}

// Left() by the wide search on "\\?\" paths, names in UTF-8: every name as it is.
void ListExactly(const std::string& folder, const std::string& prefix, std::vector<std::string>* names) {
    WIN32_FIND_DATAW entry;
    HANDLE search =
        FindFirstFileExW(Literal(folder + "\\*").c_str(), FindExInfoStandard, &entry, FindExSearchNameMatch, NULL, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = Utf8Of(entry.cFileName);
        if (name == "." || name == "..") continue;
        bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        names->push_back(prefix + name + (isFolder ? "\\" : ""));
        if (isFolder) ListExactly(folder + "\\" + name, prefix + name + "\\", names);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}
std::string LeftExactly(const std::string& folder) {
    if (Kind(folder) == "not found") return "(gone)";
    std::vector<std::string> names;
    ListExactly(folder, "", &names);
    return Listed(names);
}

const char kCyrillicName[] = "\u0417\u0435\u0440\u043A\u0430\u043B\u043E.txt";  // Зеркало.txt
const char kCjkFolder[] = "\u674E";                                             // 李

// A "\\?\" path names each entry as written: '/' is no separator, a trailing dot or blank stays,
// a device's name is an ordinary name.
std::string LiteralPaths() {
    std::string folder = Tree("literal", {"notes.", "readme ", "con", "aux.txt", "nul", "Extras.\\", "sub\\"});
    std::string out;
    for (const char* name : {"notes.", "readme ", "con", "aux.txt", "nul", "Extras."})
        out += std::string(out.empty() ? "" : "; ") + "'" + name + "' " + Kind(folder + "\\" + name);
    return out + "; 'literal/sub' " + Kind(folder + "/sub");
}

// Without the prefix the last part loses a trailing dot or blank, and a device's name (with any
// extension) is the device: those files cannot be named so.
std::string RewrittenNames() {
    std::string folder = Tree("rewritten", {"notes", "notes.", "readme", "readme ", "con", "aux.txt", "nul"});
    std::string out;
    for (const char* name : {"notes.", "readme ", "con", "aux.txt", "nul"}) {
        BOOL deleted = DeleteFileW(machine::WideOf(folder + "\\" + name).c_str());
        out += std::string(out.empty() ? "" : "; ") + "'" + name + "' " + (deleted ? "deleted" : "not deleted");
    }
    return out + "; left " + LeftExactly(folder);
}

// COM and LPT numbered with a superscript digit, which Windows documents as device names too.
std::string SuperscriptDevices() {
    const char* const names[] = {"com\u00B9.txt", "LPT\u00B3"};
    std::string folder = Tree("superscript", {names[0], names[1]});
    std::string out;
    for (const char* name : names) {
        BOOL deleted = DeleteFileW(machine::WideOf(folder + "\\" + name).c_str());
        out += std::string(out.empty() ? "" : "; ") + "'" + name + "' " + (deleted ? "deleted" : "not deleted");
    }
    return out;
}

std::string ShellDeleteOf(const std::vector<std::string>& entries) {
    std::string folder = Tree("tree", entries);
    std::string result = ShellDelete(folder);
    return result.substr(0, result.find(';')) + "; left " + LeftExactly(folder);
}
std::string ShellDeleteNamesOutsideCodePage() {
    return ShellDeleteOf({kCyrillicName, std::string(kCjkFolder) + "\\", std::string(kCjkFolder) + "\\a.txt"});
}
std::string ShellDeleteFolderTrailingDot() {
    return ShellDeleteOf({"a.txt", "Extras.\\", "Extras.\\b.txt", "z.txt"});
}
// Each name alone, between two plain files: where the delete stops, and what it took before.
std::string ShellDeleteRewrittenFiles() {
    std::string out;
    int tree = 0;
    for (const char* name : {"notes.", "readme ", "con", "aux.txt"}) {
        std::string folder = Tree("tree" + Num(++tree), {"a.txt", name, "z.txt"});
        std::string result = ShellDelete(folder);
        out += std::string(out.empty() ? "" : "; ") + "'" + name + "' " + result.substr(0, result.find(';')) +
               ", left " + LeftExactly(folder);
    }
    return out;
}

// The narrow search gives '?' for each letter the code page lacks; no file has that name.
std::string NarrowSearchOutsideCodePage() {
    std::string folder = Tree("narrow", {kCyrillicName});
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return "INVALID_HANDLE_VALUE; last error " + Num(GetLastError());
    std::string names, last;
    do {
        names += (names.empty() ? "" : " ") + std::string(entry.cFileName);
        last = entry.cFileName;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    SetLastError(0);
    HANDLE file = CreateFileA((folder + "\\" + last).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING, 0, NULL);
    std::string open = file == INVALID_HANDLE_VALUE ? "not opened, " + Num(GetLastError()) : "opened";
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return names + "; " + open;
}

// The walk's search: the basic level (no short names) with the large fetch.
std::string SearchBasicLargeFetch() {
    std::string folder = Tree("basic", {"a.txt", kCyrillicName, "sub\\"});
    WIN32_FIND_DATAW entry;
    SetLastError(0);
    HANDLE search = FindFirstFileExW(Literal(folder + "\\*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     NULL, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return "INVALID_HANDLE_VALUE; last error " + Num(GetLastError());
    std::string names;
    bool shortNames = false;
    do {
        names += (names.empty() ? "" : " ") + Utf8Of(entry.cFileName);
        shortNames = shortNames || entry.cAlternateFileName[0] != 0;
    } while (FindNextFileW(search, &entry));
    names += "; then " + Num(GetLastError());
    FindClose(search);
    return names + (shortNames ? "; short names given" : "; no short names");
}

// The wide final path of an entry opened as itself, as the link check opens it: its own place (the
// "\\?\" DOS form with the name as written), or the name it gives instead.
std::string WideFinalPath(const std::string& path) {
    HANDLE entry =
        CreateFileW(Literal(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (entry == INVALID_HANDLE_VALUE) return "not opened, " + Num(GetLastError());
    static WCHAR finalPath[32768];
    finalPath[0] = 0;
    DWORD length = GetFinalPathNameByHandleW(entry, finalPath, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(entry);
    if (length == 0 || length >= 32768) return "no final path, " + Num(GetLastError());
    std::string seen = Utf8Of(finalPath), expected = "\\\\?\\" + path;
    auto same = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
               });
    };
    size_t written = 0;
    while (finalPath[written]) ++written;
    std::string folder = expected.substr(0, expected.rfind('\\') + 1);
    std::string where = same(seen, expected)                          ? "its own place"
                        : same(seen.substr(0, folder.size()), folder) ? "named '" + seen.substr(folder.size()) + "'"
                                                                      : "elsewhere";
    return where + (length == written ? "" : ", length " + Num(length) + " for " + Num(written));
}

std::string WideFinalPathOfFile() {
    std::string folder = Tree("tree", {kCyrillicName, "notes.", "readme ", "con", "Extras.\\"});
    std::string out;
    for (const char* name : {kCyrillicName, "notes.", "readme ", "con", "Extras."})
        out += std::string(out.empty() ? "" : "; ") + "'" + name + "' " + WideFinalPath(folder + "\\" + name);
    std::string deep = folder + "\\";
    while (deep.size() < MAX_PATH - 5) deep += 'x';
    machine::MakeFile(deep + "\\abc");
    machine::MakeFile(deep + "\\abcd");
    return out + "; a path of 259 " + WideFinalPath(deep + "\\abc") + "; of 260 " + WideFinalPath(deep + "\\abcd");
}

// ---- The removal's trees: the name ntdll gives an open file, where the final path has none.

// The name NtQueryObject gives the entry at path opened as itself: its form ("\??\" and the DOS
// path, or a device's), and whether it names the entry's own place, after the form's prefix.
std::string ObjectNameOf(const std::string& path) {
    typedef LONG(WINAPI * QueryObjectFn)(HANDLE, DWORD, LPVOID, DWORD, LPDWORD);
    QueryObjectFn queryObject;
    if (!FindSystemCall("ntdll.dll", "NtQueryObject", &queryObject)) return "no NtQueryObject";
    HANDLE entry =
        CreateFileW(Literal(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (entry == INVALID_HANDLE_VALUE) return "not opened, " + Num(GetLastError());
    struct Counted {
        WORD length;
        WORD room;
        WCHAR* letters;
    };
    static Counted name[70000 / sizeof(Counted)];
    DWORD returned = 0;
    LONG status = queryObject(entry, 1, name, sizeof name, &returned);
    CloseHandle(entry);
    if (status != 0) return "status " + Num((DWORD)status);
    std::wstring letters(name->letters, name->length / sizeof(WCHAR));
    std::string seen = Utf8Of(letters.c_str());
    bool dos = seen.compare(0, 4, "\\??\\") == 0;
    std::string rest = dos ? seen.substr(4) : seen.substr(seen.find('\\', 8));
    std::string own = dos ? path : path.substr(2);
    std::string where = rest == own ? "its own place" : "named '" + rest.substr(rest.rfind('\\') + 1) + "'";
    return std::string(dos ? "DOS form, " : "device form, ") + where;
}

std::string ObjectNamesOfFiles() {
    std::string folder = Tree("objectnames", {"notes.", "plain.txt"});
    std::string deep = folder;
    for (int i = 0; i < 60; ++i) deep += "\\level_" + std::string(33, 'x');
    machine::MakeFile(deep + "\\bottom.txt");
    return "'notes.' " + ObjectNameOf(folder + "\\notes.") + "; 'plain.txt' " + ObjectNameOf(folder + "\\plain.txt") +
           "; 60 levels deep " + ObjectNameOf(deep + "\\bottom.txt");
}

const std::vector<FactRow> kRows = {
    // The shell delete with the product's flags; ERROR_INVALID_HANDLE is set before each.
    {"shell delete: an existing tree", DeleteExistingTree, "0; last error 6; left (gone)",
     "0; last error 0; left (gone)",
     "Wine's shell delete sets the last-error value to 0; Windows documents none for it"},
    {"shell delete: a missing folder", DeleteMissingFolder, "2; last error 6", "2; last error 0",
     "Wine's shell delete sets the last-error value to 0"},
    {"shell delete: a missing folder and parent", DeleteFolderWithMissingParent, "124; last error 6",
     "124; last error 0", "Wine's shell delete sets the last-error value to 0"},
    // Sorted order, stopping at the first entry that cannot go. A file whose deletion is shared
    // goes as far as it can: marked, the rest deleted, and its folder fails as not empty.
    {"shell delete: a file held open", DeleteHeldFile,
     "32; last error 6; left held.txt z.txt; after the holder ends held.txt z.txt",
     "32; last error 0; left held.txt z.txt; after the holder ends held.txt z.txt",
     "Wine's shell delete sets the last-error value to 0"},
    {"shell delete: a file held open with delete sharing", DeleteHeldFileSharingDelete,
     "145; last error 6; left held.txt; after the holder ends -",
     "145; last error 0; left held.txt; after the holder ends -", "Wine's shell delete sets the last-error value to 0"},
    {"shell delete: a running program inside", DeleteWithRunningProgram, "5; last error 6; left run.exe z.txt",
     "5; last error 0; left run.exe z.txt", "Wine's shell delete sets the last-error value to 0"},
    {"shell delete: another process's current folder", DeleteCurrentFolderOfAnother, "32; last error 6; left -",
     "32; last error 0; left -", "Wine's shell delete sets the last-error value to 0"},
    // Whether an entry can go now, asked before anything of the product goes. A holder that allows
    // deletion cannot be told from no holder at all.
    {"deletion probe: a file nobody holds", ProbeFreeFile, "opens; marks; still there", nullptr, nullptr},
    {"deletion probe: a file held open", ProbeHeldFile, "open fails, 32", nullptr, nullptr},
    {"deletion probe: a file held open with delete sharing", ProbeHeldFileSharingDelete, "opens; marks; still there",
     nullptr, nullptr},
    {"deletion probe: a running program", ProbeRunningProgram, "opens; mark refused, 5; still there", nullptr, nullptr},
    {"deletion probe: another process's current folder", ProbeCurrentFolderOfAnother,
     "open fails, 32; its parent opens; still there", nullptr, nullptr},
    // Read-only: DeleteFileW refuses such a file, the shell's tree delete does not.
    {"DeleteFileW on a read-only file", DeleteReadOnlyFile, "0x1; not deleted, 5; left a.txt",
     "0x21; not deleted, 5; left a.txt", "Wine keeps no archive attribute: every file shows 0x20"},
    {"a folder made read-only", ReadOnlyFolder, "set; 0x11", "set; 0x10",
     "Wine keeps no read-only attribute on a folder: it shows none"},
    {"shell delete of a tree with read-only files", ShellDeleteReadOnlyFile, "0; left (gone)", nullptr, nullptr},
    {"RemoveDirectoryW on a folder that is not empty", RemoveFolderNotEmpty, "not removed, 145; left new.txt", nullptr,
     nullptr},
    // Searches: "." and ".." first, then the names sorted without regard to case.
    {"search \"*.\": names without an extension", SearchNoExtension, ". .. README sub; then 18",
     ". .. a.txt b.c.d README sub; then 18", "Wine's \"*.\" matches names with an extension too"},
    {"search \"*.*\": every name", SearchEverything, ". .. a.txt b.c.d README sub; then 18", nullptr, nullptr},
    {"search for a name that is not there", SearchNoMatch, "INVALID_HANDLE_VALUE; last error 2", nullptr, nullptr},
    {"search in a missing folder", SearchMissingFolder, "INVALID_HANDLE_VALUE; last error 3", nullptr, nullptr},
    {"FindClose(INVALID_HANDLE_VALUE)", CloseInvalidSearch, "0; last error 6", nullptr, nullptr},
    {"a bare drive name in a path", BareDrive, "C:*.* lists . .. here.txt; C:here.txt found", nullptr, nullptr},
    {"a started copy held delete-on-close", StartedCopyDeletedOnClose,
     "held; started; there while it runs; gone once it ended", nullptr, nullptr},
    {"WaitForInputIdle on a child that dispatches messages", IdleWaitForPumpingChild, "0", nullptr, nullptr},
    // The hand-over's copy: a program file that a handle may write does not start; a name that is
    // taken is never opened by CREATE_NEW; the launcher's hold keeps writers, renames and deletes
    // out (hard links may be made, and cannot write it either); the file's identity.
    {"CreateProcessA of a file that a handle may write", StartWhileAWriterHoldsIt,
     "while a writer sharing reading and deletion holds it: not started; once it let go: started", nullptr, nullptr},
    {"CREATE_NEW where the name is taken", CreateNewOnTakenNames, "a file: 80; a file link: 80, its target unchanged",
     nullptr, nullptr},
    {"a copy held for reading, sharing reading, delete-on-close, as itself", HeldCopyAgainstOthers,
     "write 32; read ok; rename 32; delete 32; hard link ok; write through it 32; released: left second.exe", nullptr,
     nullptr},
    {"a started copy held for reading, as itself", StartedCopyHeldForReading,
     "held; started; there while it runs; gone once it ended", nullptr, nullptr},
    {"renaming the folder that holds a held file", RenameFolderHoldingAHeldFile, "not renamed, 5", "renamed",
     "Wine renames a folder below which a file is open; Windows refuses"},
    // Why the launcher compares the started image with its hold: under Wine the copy's own path,
    // and its final path with it, can come to name another program.
    {"a held file's final path once its folder was to be renamed and a file put at its name",
     FinalPathAfterFolderRenamed,
     "not renamed, 5; final path the copy's path, naming the held file; released: left -, moved (gone)",
     "renamed; final path the copy's path, naming another file; released: left copy.exe, moved copy.exe",
     "Wine renames the folder; the final path stays the old one, which then names the new file, and the last "
     "close deletes neither"},
    {"the launcher's hold while another handle holds the file", HoldWhileAnotherHolds,
     "a reader sharing reading: 32; a reader sharing reading and deletion: held; a writer sharing everything: 32",
     nullptr, nullptr},
    {"the launcher's hold on a file link, released", HoldOnAFileLinkReleased, "held; link gone; target kept",
     "held; link gone; target gone",
     "Wine opens what the link points to even as itself and deletes that on close; the link stays, dangling and "
     "unseen"},
    {"a file's identity through GetFileInformationByHandle", FileIdentity,
     "opened again: the same; a hard link: the same; renamed: the same; a new file at the name: another", nullptr,
     nullptr},
    // The launcher's start: suspended until its image is known, and ended unrun where it is not the copy.
    {"a process started suspended: its image, a wait, the resumes", SuspendedStart,
     "image the started path, its length; into its length: 122; a wait 258; resume by the process handle -1, 6; "
     "resume 1, again 0",
     nullptr, nullptr},
    {"a process started suspended, terminated, with its copy held", SuspendedStartTerminated,
     "terminate ok; a wait 0; terminate again 5; released: gone",
     "terminate ok; a wait 0; terminate again ok; released: gone",
     "Wine terminates a process that has ended again without complaint; Windows refuses access"},
    // Windows documents nothing for a process that has ended: the simulation does what Wine does.
    {"WaitForInputIdle on a child without a message queue and on one that ended", IdleWaitForChildWithoutQueue,
     "258 after the time-out; ended WAIT_FAILED at once", nullptr, nullptr},
    // The child's wait on the launcher: any input wakes it, the quit message too.
    {"MsgWaitForMultipleObjects with QS_ALLINPUT on a child", MsgWaitOnAChild,
     "running 258; a message posted 1, retrieved 1029 1, then 258; ended 0", nullptr, nullptr},
    {"the quit message during a wait, taken and put back", QuitDuringMsgWait,
     "wait 1; WM_QUIT 7; put back, GetMessageA 0 WM_QUIT 7; then none", nullptr, nullptr},
    {"GetMessageA after PostQuitMessage", GetMessageAfterQuit, "1 1030 2; 0 WM_QUIT 3; then none", nullptr, nullptr},
    {"a handle of the launcher on itself, as the child gets it", HandleOnItself,
     "GetProcessId its own id; of the pseudo handle its own id; synchronize only 0, 5; an event 0, 6; a wait on it "
     "258; closed ok",
     nullptr, nullptr},
    // The flow's boxes and the main window. A box that fails declines, whatever it returns.
    {"MessageBoxA owned by a destroyed window", BoxOwnedByDestroyedWindow, "0, 1400", "-1, 1400",
     "Wine's box returns -1 where it cannot be made; Windows documents 0 for a failure"},
    {"RegisterClassExA twice", ClassRegisteredTwice, "first an atom; second 0, 1410; then a window", nullptr, nullptr},
    // Windows documents nothing for an empty class name: the simulation does what Wine does.
    {"missing strings as the class and window names", MissingStringsAsNames,
     "LoadStringA 0, emptied; a class of that name 0, 0; its window NULL, 1407; a window of a class never registered "
     "NULL, 1407",
     "LoadStringA 0, emptied; a class of that name 0, 0; its window NULL, 1411; a window of a class never registered "
     "NULL, 1411",
     "Wine reports a class that is not there as ERROR_CLASS_DOES_NOT_EXIST, Windows as ERROR_CANNOT_FIND_WND_CLASS"},
    {"PostMessageA to a destroyed window", PostToDestroyedWindow,
     "posted ok; destroyed: queued for it none; posted then 1400", nullptr, nullptr},
    {"a window destroyed in its WM_CREATE", WindowDestroyedInCreate, "NULL; last error 1400; WM_DESTROY seen", nullptr,
     nullptr},
    // Links: the product removes them as links before any tree goes to the shell, which goes
    // through them.
    {"a folder link's attributes", FolderLinkAttributes, "0x410, found as 0x410", nullptr, nullptr},
    {"RemoveDirectoryW on a folder link", FolderLinkRemoveDirectory, "removed; tree a.txt; target mine.txt",
     "not removed, 145; tree a.txt link\\ link\\mine.txt; target mine.txt",
     "Wine looks through the link and finds its target not empty"},
    {"DeleteFileW on a folder link", FolderLinkDeleteFile,
     "not deleted, 5; tree a.txt link\\ link\\mine.txt; target mine.txt", nullptr, nullptr},
    {"shell delete of a tree holding a folder link", FolderLinkShellDelete, "0; tree (gone); target -",
     "145; tree -; target (gone)",
     "Wine deletes the target folder too, then fails on the link, which stays, dangling and unseen by searches"},
    {"a file link's attributes", FileLinkAttributes, "0x420, found as 0x420", "0x20, found as 0x20",
     "Wine does not mark a file link: it shows what the link points to"},
    {"DeleteFileW on a file link", FileLinkDeleteFile, "deleted; tree a.txt; target mine.txt",
     "deleted; tree a.txt; target -",
     "Wine deletes what the link points to; the link stays, dangling, and searches no longer list it"},
    // A delete-on-close open stays one whatever disposition is set after it.
    {"a delete-on-close hold on a file link opened as itself, its mark taken back", FileLinkHeldDeleteOnClose,
     "mark taken back; tree a.txt; target mine.txt", "mark taken back; tree a.txt; target -",
     "Wine opens what the link points to and deletes it at the close"},
    // Where a file opened as itself leads: how the product tells a link that Wine does not mark.
    {"final path of a file opened as itself", FinalPathOfFile, "its own place", nullptr, nullptr},
    {"final path of a file link opened as itself", FinalPathOfFileLink, "its own place", "the link's target",
     "Wine opens what the link points to even when asked for the link itself"},
    // Registry links: the product searches a key's tree with every key opened as itself and
    // removes each link as a link before the shell's key delete, which goes through them.
    {"a registry link opened as itself", KeyLinkOpenedAsItself,
     "listed as Link; SymbolicLinkValue type 6; first subkey 259; value Top 2", nullptr, nullptr},
    {"a registry link opened through", KeyLinkOpenedThrough, "SymbolicLinkValue 2; first subkey Sub; value Top 0",
     nullptr, nullptr},
    {"a key that is no link opened as itself", PlainKeyOpenedAsLink,
     "SymbolicLinkValue 2; first subkey Sub; value Top 0", nullptr, nullptr},
    {"NtDeleteKey on a registry link opened as itself", NtDeleteKeyOnLinkWithDelete, "0x0; link gone (2); target whole",
     nullptr, nullptr},
    {"NtDeleteKey on a registry link opened without DELETE", NtDeleteKeyOnLinkWithoutDelete,
     "0xC0000022; link there; target whole", nullptr, nullptr},
    {"SHDeleteKeyW on a registry link", ShellDeleteKeyLink, "holder there; link there; target gone", nullptr, nullptr},
    {"SHDeleteKeyW on a key holding a registry link", ShellDeleteKeyHoldingLink,
     "holder there; link there; target gone", nullptr, nullptr},
    // A key is a link only with a REG_LINK value SymbolicLinkValue; any other type is an ordinary value.
    {"keys that are no links with a value SymbolicLinkValue of REG_SZ and REG_DWORD, opened as themselves",
     PlainKeysWithSymbolicLinkValue,
     "SymbolicLinkValue type 1; first subkey 259; value Top 2; SymbolicLinkValue type 4; first subkey 259; value Top 2",
     nullptr, nullptr},
    // The walk lists names into a buffer of 256: a name of 255 characters and its NUL.
    {"RegEnumKeyExW of a key name of 255 characters", LongestKeyNameListed,
     "into 256: 0, 255 characters; into 255: 234", nullptr, nullptr},
    // Why the walk names keys in the wide forms: the narrow name of a key can be another key's.
    {"a key named outside the code page, listed narrow and wide", KeyNamedOutsideCodePage,
     "narrow s s; wide s \u03c3; value Sigma by the narrow name 2, by the wide name 0", nullptr, nullptr},
    // Names exactly: the walk names every entry by its "\\?\" path.
    {"\\\\?\\ paths take every name as written", LiteralPaths,
     "'notes.' file; 'readme ' file; 'con' file; 'aux.txt' file; 'nul' file; 'Extras.' folder; 'literal/sub' not found",
     nullptr, nullptr},
    {"paths without the prefix: trailing dot and blank dropped, device names", RewrittenNames,
     "'notes.' deleted; 'readme ' deleted; 'con' not deleted; 'aux.txt' not deleted; 'nul' not deleted; left aux.txt "
     "con notes. nul readme ",
     nullptr, nullptr},
    {"paths without the prefix: devices numbered with a superscript digit", SuperscriptDevices,
     "'com\u00B9.txt' not deleted; 'LPT\u00B3' not deleted", "'com\u00B9.txt' deleted; 'LPT\u00B3' deleted",
     "Wine takes only the digits 1 to 9 for a device's number"},
    // The shell's tree delete of such names: Windows documents nothing here, so the simulation
    // does what Wine was measured to do, and these rows hold it to that. In sorted order, it stops
    // at the first such name, what came before it gone.
    {"shell delete of a tree with names outside the code page", ShellDeleteNamesOutsideCodePage, "0; left (gone)",
     nullptr, nullptr},
    {"shell delete of a tree with a folder whose name ends in a dot", ShellDeleteFolderTrailingDot,
     "2; left Extras.\\ Extras.\\b.txt z.txt", nullptr, nullptr},
    {"shell delete of a tree with files named as Win32 rewrites", ShellDeleteRewrittenFiles,
     "'notes.' 2, left notes. z.txt; 'readme ' 2, left readme  z.txt; 'con' 6, left con z.txt; 'aux.txt' 87, left "
     "aux.txt z.txt",
     nullptr, nullptr},
    {"FindFirstFileA of a name outside the code page", NarrowSearchOutsideCodePage, ". .. ???????.txt; not opened, 123",
     nullptr, nullptr},
    {"FindFirstFileExW, basic information and large fetch", SearchBasicLargeFetch,
     ". .. a.txt sub \u0417\u0435\u0440\u043A\u0430\u043B\u043E.txt; then 18; no short names", nullptr, nullptr},
    {"GetFinalPathNameByHandleW of a file opened as itself", WideFinalPathOfFile,
     "'\u0417\u0435\u0440\u043A\u0430\u043B\u043E.txt' its own place; 'notes.' its own place; 'readme ' its own "
     "place; 'con' its own place; 'Extras.' its own place; a path of 259 its own place; of 260 its own place",
     "'\u0417\u0435\u0440\u043A\u0430\u043B\u043E.txt' its own place; 'notes.' named 'notes'; 'readme ' named "
     "'readme'; 'con' its own place; 'Extras.' named 'Extras'; a path of 259 its own place; of 260 no final path, 234",
     "Wine drops a trailing dot or blank from the final path and gives none of MAX_PATH characters or more"},
    // The removal's own rows.
    {"NtQueryObject's name of a file opened as itself, past MAX_PATH too", ObjectNamesOfFiles,
     "'notes.' device form, its own place; 'plain.txt' device form, its own place; 60 levels deep device form, its "
     "own place",
     "'notes.' DOS form, named 'notes'; 'plain.txt' DOS form, its own place; 60 levels deep DOS form, its own place",
     "Wine names the file \\??\\ and its DOS path, with no length limit, and drops a trailing dot or blank"},
};

}  // namespace

const std::vector<FactRow>& FactRows() {
    return kRows;
}

const char* Expected(const FactRow& row) {
    return machine::OnWine() && row.wine ? row.wine : row.windows;
}

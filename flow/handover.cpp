// The hand-over of the launch phase: the removal runs from a copy in the temporary folder, so that
// the program folder, which holds the executable the user started, can be removed.
//
// The temporary folder is open to every program of the user while this one may run elevated, so
// the copy is a file we create and write ourselves, held from before the child's start until the
// child has it so that nobody can write, rename or delete it, and checked through that hold to be
// the file we made, holding our image, before anything runs from it. Every path is used in its
// wide form, so that a user or folder name in any script names exactly that folder.
#include <string.h>

#include "flow/flow.h"

static const DWORD kIdleWaitMs = 1000;
// Names tried when the fresh one is taken: enough to pass what earlier runs left; a folder
// filled on purpose only ends in the error box.
static const int kNameTries = 64;
// A scanner that opened the fresh copy is waited out for at most 2 s.
static const int kHoldTries = 40;
static const DWORD kHoldPauseMs = 50;
// The largest image the copy can be made of (the program is far smaller).
static const DWORD kImageLimit = 1024 * 1024;
// "Del", four hex digits, ".tmp" and the terminator after the temporary folder: the copy's path
// stays within MAX_PATH, as the platform's own temporary names do.
static const DWORD kLongestTempFolder = MAX_PATH - 14;
// A child that is not to run is ended with this code (not 0, which a removal that ran gives) and
// waited for at most so long.
static const UINT kUnrunExitCode = 1;
static const DWORD kUnrunEndWaitMs = 1000;

// The child waits on this handle and checks that it names another process, hence the query right.
static HANDLE DuplicateSelfForChild(void) {
    HANDLE self = NULL;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0))
        return NULL;
    return self;
}

// The whole file from the handle's position into buffer: its length, 0 when it cannot be read or
// does not fit (a length of size). A synchronous read of a disk file stops short only at its end.
static DWORD ReadWhole(HANDLE file, char* buffer, DWORD size) {
    DWORD got = 0;
    return ReadFile(file, buffer, size, &got, NULL) && got < size ? got : 0;
}

// Our own program file into image, read through a handle that lets nobody write it meanwhile.
static DWORD ReadOwnImage(const WCHAR* ownPath, char* image, DWORD size) {
    HANDLE module = CreateFileW(ownPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (module == INVALID_HANDLE_VALUE) return 0;
    DWORD length = ReadWhole(module, image, size);
    CloseHandle(module);
    return length;
}

// A fresh "Del<hex>.tmp" in tempFolder, its path into copyPath (kPathBufferSize characters),
// created here and shared with nobody: a name that exists (a planted file, a link, a hard link)
// is never opened, the next number is tried.
static HANDLE CreateCopy(const WCHAR* tempFolder, WCHAR* copyPath) {
    DWORD number = GetTickCount();
    for (int tries = 0; tries < kNameTries; ++tries, ++number) {
        FormatText(copyPath, kPathBufferSize, L"%lsDel%X.tmp", tempFolder, (unsigned)(number & 0xFFFF));
        HANDLE copy = CreateFileW(copyPath, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        if (copy != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return copy;
    }
    return INVALID_HANDLE_VALUE;
}

// The file behind an open handle is the one we made: the same volume and file index.
static bool IsTheFileMade(const BY_HANDLE_FILE_INFORMATION* file, const BY_HANDLE_FILE_INFORMATION* made) {
    return file->dwVolumeSerialNumber == made->dwVolumeSerialNumber && file->nFileIndexHigh == made->nFileIndexHigh &&
           file->nFileIndexLow == made->nFileIndexLow;
}

// The held file is the one we created, and holds exactly our image (length bytes); readBack is
// room for the comparison, as large as the image's buffer.
static bool IsOurCopy(HANDLE hold,
                      const BY_HANDLE_FILE_INFORMATION* made,
                      const char* image,
                      DWORD length,
                      char* readBack) {
    BY_HANDLE_FILE_INFORMATION held;
    return GetFileInformationByHandle(hold, &held) && IsTheFileMade(&held, made) &&
           ReadWhole(hold, readBack, kImageLimit) == length && memcmp(readBack, image, length) == 0;
}

// What path names now is the file we made. Opened for its attributes only, sharing everything, so
// that neither the hold nor a running image keeps it from opening; links on the way are followed,
// as a start follows them, unless flags has FILE_FLAG_OPEN_REPARSE_POINT.
static bool NamesTheFileMade(const WCHAR* path, const BY_HANDLE_FILE_INFORMATION* made, DWORD flags) {
    HANDLE file = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, flags, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION named;
    bool same = GetFileInformationByHandle(file, &named) && IsTheFileMade(&named, made);
    CloseHandle(file);
    return same;
}

// The copy that could not be held goes, through a handle on the entry at its name opened as itself
// (a link there as the link) and only when that entry is the file we made: another program may have
// put a link or a file of its own at the name meanwhile, and that stays as it is. The open shares
// no deletion, so nothing can rename the file between the check and the mark; a holder that does
// not share it (the scanner that kept the hold from being had) keeps the copy until it lets go, and
// the copy then stays, harmless: it is not started, and nothing of anyone else's is touched.
static void DeleteTheFileMade(const WCHAR* copyPath, const BY_HANDLE_FILE_INFORMATION* made) {
    SetFileInformationFn setInformation;
    if (!FindKernelCall("SetFileInformationByHandle", &setInformation)) return;
    HANDLE copy = CreateFileW(copyPath, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (copy == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION named;
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = TRUE;
    if (GetFileInformationByHandle(copy, &named) && IsTheFileMade(&named, made))
        setInformation(copy, FileDispositionInfo, &disposition, sizeof disposition);
    CloseHandle(copy);
}

// The hold: reading for the check, sharing only reading (no writer, no rename, no delete while it
// lasts), the entry opened as itself and deleted when the last handle on it goes, so that what
// goes is always the entry at our name, never what a link there points to. Under Wine a
// delete-on-close open of a link deletes what it points to, and nothing takes that back: each try
// first checks that the entry at the name, opened as itself, is the file we made (made).
static HANDLE HoldCopy(const WCHAR* copyPath, const BY_HANDLE_FILE_INFORMATION* made) {
    for (int tries = 1;; ++tries) {
        if (!NamesTheFileMade(copyPath, made, FILE_FLAG_OPEN_REPARSE_POINT)) return INVALID_HANDLE_VALUE;
        HANDLE hold = CreateFileW(copyPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
        if (hold != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || tries == kHoldTries)
            return hold;
        Sleep(kHoldPauseMs);
    }
}

// "\\?\X:\...": a place on a drive, whose plain form (the prefix dropped) names the same place.
static bool IsLongDrivePath(const WCHAR* path) {
    return wcsncmp(path, kLongPathPrefix, kLongPrefixChars) == 0 && IsFullDrivePath(path + kLongPrefixChars);
}

// The path the held copy starts by, into startPath (MAX_PATH characters): where the system says the
// held file is, in which no link stands, so that a TEMP that is a link, pointed elsewhere after the
// check, cannot make the start name another file; the hold keeps the file, not the path to it. Its
// plain form, within MAX_PATH as the copy's own path is; a name that form would read otherwise
// (a trailing dot) shows in the identity checks. Where the call is missing (before Vista) the path
// the copy was made by. False when there is no such path.
static bool LearnStartPath(HANDLE hold, const WCHAR* copyPath, WCHAR* startPath) {
    GetFinalPathFn finalPathOf;
    if (!FindKernelCall("GetFinalPathNameByHandleW", &finalPathOf))
        return FormatText(startPath, MAX_PATH, L"%ls", copyPath) >= 0;
    WCHAR finalPath[kPathBufferSize];
    finalPath[0] = '\0';  // a length with nothing written must not pass for a path
    DWORD length = finalPathOf(hold, finalPath, kPathBufferSize, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    return length > 0 && length < kPathBufferSize && IsLongDrivePath(finalPath) &&
           FormatText(startPath, MAX_PATH, L"%ls", finalPath + kLongPrefixChars) >= 0;
}

typedef BOOL(WINAPI* QueryImageNameFn)(HANDLE, DWORD, LPWSTR, LPDWORD);

// The started, still suspended process runs the file we made. Under Wine a folder above a held
// file can be renamed away and another put in its place, and the start path then names another
// file: the image is learnt by its path, which is checked once more, as nothing names the image
// itself. Where the call is missing (before Vista) the path is all there is.
static bool RunsTheFileMade(HANDLE process, const BY_HANDLE_FILE_INFORMATION* made) {
    QueryImageNameFn imageNameOf;
    if (!FindKernelCall("QueryFullProcessImageNameW", &imageNameOf)) return true;
    WCHAR image[kPathBufferSize];
    image[0] = '\0';
    DWORD size = kPathBufferSize;
    return imageNameOf(process, 0, image, &size) && NamesTheFileMade(image, made, 0);
}

// Starts the child from the held copy at startPath, in the copy's folder; false when no child
// runs. made is the copy's identity.
static bool StartChild(const WCHAR* startPath, const BY_HANDLE_FILE_INFORMATION* made) {
    // The child's current folder is the copy's, not ours, which may be the program folder it is
    // to remove.
    WCHAR folder[MAX_PATH];
    FormatText(folder, MAX_PATH, L"%ls", startPath);
    wcsrchr(folder, '\\')[1] = '\0';  // a full path, the temporary folder's or a drive's: it has one
    if (!NamesTheFileMade(startPath, made, 0)) return false;
    // An inheritable handle on this process, so that the child can wait for it to end: until
    // then this process's program file and current folder keep the program folder from going.
    HANDLE self = DuplicateSelfForChild();
    bool started = false;
    WCHAR commandLine[kPathBufferSize];
    if (ComposeChildCommandLine(commandLine, kPathBufferSize, startPath, self)) {
        STARTUPINFOW startup;
        memset(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process;
        memset(&process, 0, sizeof process);
        // Suspended, so that nothing of it runs before its image is known to be the copy.
        if (CreateProcessW(startPath, commandLine, NULL, NULL, TRUE, CREATE_SUSPENDED, NULL, folder, &startup,
                           &process)) {
            started = RunsTheFileMade(process.hProcess, made) && ResumeThread(process.hThread) != (DWORD)-1;
            if (started) {
                WaitForInputIdle(process.hProcess, kIdleWaitMs);
                // Given this process's handle, the child waits for it to end before anything else:
                // ended already, it died before its first box (its image would not load), and the
                // user is told here.
                if (self && WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) started = false;
            } else {
                // Ended unrun, and waited for, so that its image lets go of the file before the hold does.
                TerminateProcess(process.hProcess, kUnrunExitCode);
                WaitForSingleObject(process.hProcess, kUnrunEndWaitMs);
            }
        }
        // The child's process and thread handles go with this process, which ends right after.
    }
    if (self) CloseHandle(self);
    return started;
}

bool RelaunchFromTempCopy(const WCHAR* ownPath) {
    // Called once per process: the image and its read-back are far too large for the stack.
    static char image[kImageLimit], readBack[kImageLimit];
    // Without the temporary folder or a copy there, there is nothing sound to start: an empty
    // folder would put the copy into the current folder, which may be the program folder.
    WCHAR tempFolder[kPathBufferSize];
    DWORD length = GetTempPathW(kPathBufferSize, tempFolder);
    if (length == 0 || length > kLongestTempFolder) return false;
    DWORD imageLength = ReadOwnImage(ownPath, image, kImageLimit);
    if (imageLength == 0) return false;

    WCHAR copyPath[kPathBufferSize];
    HANDLE created = CreateCopy(tempFolder, copyPath);
    if (created == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION made;
    DWORD written = 0;
    bool known = GetFileInformationByHandle(created, &made) != FALSE;
    bool filled = known && WriteFile(created, image, imageLength, &written, NULL) && written == imageLength;
    // A handle that may write keeps the platform from starting the file, so the copy is closed
    // and held anew; what another program did to it meanwhile shows in the check.
    CloseHandle(created);
    // Without the copy's identity there is nothing to tell it by: it is neither held nor deleted.
    HANDLE hold = known ? HoldCopy(copyPath, &made) : INVALID_HANDLE_VALUE;
    if (hold == INVALID_HANDLE_VALUE) {
        if (known) DeleteTheFileMade(copyPath, &made);
        return false;
    }
    WCHAR startPath[MAX_PATH];
    bool started = filled && IsOurCopy(hold, &made, image, imageLength, readBack) &&
                   LearnStartPath(hold, copyPath, startPath) && StartChild(startPath, &made);
    CloseHandle(hold);  // without a child, this last close deletes the copy
    return started;
}

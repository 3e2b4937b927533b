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

// The hold: reading for the check, sharing only reading (no writer, no rename, no delete while it
// lasts), the entry opened as itself and deleted when the last handle on it goes, so that what
// goes is always the entry at our name, never what a link there points to.
static HANDLE HoldCopy(const WCHAR* copyPath) {
    for (int tries = 1;; ++tries) {
        HANDLE hold = CreateFileW(copyPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
        if (hold != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || tries == kHoldTries)
            return hold;
        Sleep(kHoldPauseMs);
    }
}

// The held file is the one we created, and holds exactly our image (length bytes); readBack is
// room for the comparison, as large as the image's buffer.
static bool IsOurCopy(HANDLE hold,
                      const BY_HANDLE_FILE_INFORMATION* made,
                      const char* image,
                      DWORD length,
                      char* readBack) {
    BY_HANDLE_FILE_INFORMATION held;
    return GetFileInformationByHandle(hold, &held) && held.dwVolumeSerialNumber == made->dwVolumeSerialNumber &&
           held.nFileIndexHigh == made->nFileIndexHigh && held.nFileIndexLow == made->nFileIndexLow &&
           ReadWhole(hold, readBack, kImageLimit) == length && memcmp(readBack, image, length) == 0;
}

// Starts the child from the held copy at copyPath, in tempFolder; false when no child runs.
static bool StartChild(const WCHAR* copyPath, const WCHAR* tempFolder) {
    // An inheritable handle on this process, so that the child can wait for it to end: until
    // then this process's program file and current folder keep the program folder from going.
    HANDLE self = DuplicateSelfForChild();
    BOOL started = FALSE;
    WCHAR commandLine[kPathBufferSize];
    if (ComposeChildCommandLine(commandLine, kPathBufferSize, copyPath, self)) {
        STARTUPINFOW startup;
        memset(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process;
        memset(&process, 0, sizeof process);
        // Exactly the held file is what starts. The child's current folder is the temporary
        // folder, not ours, which may be the program folder it is to remove.
        started = CreateProcessW(copyPath, commandLine, NULL, NULL, TRUE, 0, NULL, tempFolder, &startup, &process);
        if (started) WaitForInputIdle(process.hProcess, kIdleWaitMs);
        // The child's process and thread handles go with this process, which ends right after.
    }
    if (self) CloseHandle(self);
    return started != FALSE;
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
    bool filled = GetFileInformationByHandle(created, &made) &&
                  WriteFile(created, image, imageLength, &written, NULL) && written == imageLength;
    // A handle that may write keeps the platform from starting the file, so the copy is closed
    // and held anew; what another program did to it meanwhile shows in the check.
    CloseHandle(created);
    HANDLE hold = HoldCopy(copyPath);
    if (hold == INVALID_HANDLE_VALUE) {
        DeleteFileW(copyPath);  // goes now, or once whoever holds it lets go, if that holder allows it
        return false;
    }
    bool started = filled && IsOurCopy(hold, &made, image, imageLength, readBack) && StartChild(copyPath, tempFolder);
    CloseHandle(hold);  // without a child, this last close deletes the copy
    return started;
}

// The hand-over of the launch phase: the removal runs from a copy in the temporary folder, so that
// the program folder, which holds the executable the user started, can be removed.
#include <cstring>

#include "flow/flow.h"
#include "removal/removal.h"

static const DWORD kIdleWaitMs = 1000;

static char g_modulePath[kPathBufferSize];
static char g_tempFolder[kPathBufferSize];
static char g_copyPath[kPathBufferSize];
static char g_childCommandLine[kPathBufferSize];

// The child waits on this handle and checks that it names another process, hence the query right.
static HANDLE DuplicateSelfForChild(void) {
    HANDLE self = NULL;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0))
        return NULL;
    return self;
}

// Starts the child from the copy; false when no child runs, after the copy is gone again.
static bool StartChild(void) {
    // No access and no security attributes: a hold the child does not inherit, only there to have
    // the platform delete the copy once the last user of it is gone.
    HANDLE copy = CreateFileA(g_copyPath, 0, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, NULL);
    // An inheritable handle on this process, so that the child can wait for it to end: until
    // then this process's program file and current folder keep the program folder from going.
    HANDLE self = DuplicateSelfForChild();

    BOOL started = FALSE;
    if (ComposeChildCommandLine(g_childCommandLine, sizeof g_childCommandLine, g_copyPath, self)) {
        STARTUPINFOA startup;
        memset(&startup, 0, sizeof startup);
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process;
        memset(&process, 0, sizeof process);
        // The child's current folder is the temporary folder, not ours, which may be the program
        // folder it is to remove.
        started = CreateProcessA(NULL, g_childCommandLine, NULL, NULL, TRUE, 0, NULL, g_tempFolder, &startup, &process);
        if (started) WaitForInputIdle(process.hProcess, kIdleWaitMs);
        // The child's process and thread handles go with this process, which ends right after.
    }
    if (copy != INVALID_HANDLE_VALUE)
        CloseHandle(copy);  // without a child, this last close deletes the copy
    else if (!started)
        DeleteFileA(g_copyPath);
    if (self) CloseHandle(self);
    return started != FALSE;
}

bool RelaunchFromTempCopy(void) {
    memset(g_modulePath, 0, sizeof g_modulePath);
    memset(g_tempFolder, 0, sizeof g_tempFolder);
    memset(g_copyPath, 0, sizeof g_copyPath);
    memset(g_childCommandLine, 0, sizeof g_childCommandLine);

    // One less than the buffers, so their last character always stays the terminator. Without our
    // own path, the temporary folder or a copy there, there is nothing sound to start: an empty
    // folder would put the copy into the current folder, which may be the program folder.
    DWORD length = GetModuleFileNameA(NULL, g_modulePath, sizeof g_modulePath - 1);
    if (length == 0 || length >= sizeof g_modulePath - 1) return false;
    length = GetTempPathA(sizeof g_tempFolder - 1, g_tempFolder);
    if (length == 0 || length >= sizeof g_tempFolder - 1) return false;
    if (GetTempFileNameA(g_tempFolder, "Del", 0, g_copyPath) == 0) return false;
    if (!CopyFileA(g_modulePath, g_copyPath, FALSE)) {
        DeleteFileA(g_copyPath);  // the empty file the name was reserved with
        return false;
    }
    // The copy takes a read-only program's attribute, and a read-only file cannot be held
    // delete-on-close: it would stay in the temporary folder for good.
    ClearReadOnly(g_copyPath);
    return StartChild();
}

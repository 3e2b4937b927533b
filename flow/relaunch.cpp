// The hand-over of the launch phase: the removal runs from a copy in the temporary folder, so that
// the program folder, which holds the executable the user started, can be removed.
#include <cstdio>
#include <cstring>

#include "flow/flow.h"

static const DWORD kIdleWaitMs = 1000;

static char g_modulePath[2048];
static char g_tempFolder[2048];
static char g_copyPath[2048];
static char g_childCommandLine[2048];

void RelaunchFromTempCopy(void) {
    memset(g_modulePath, 0, sizeof g_modulePath);
    memset(g_tempFolder, 0, sizeof g_tempFolder);
    memset(g_copyPath, 0, sizeof g_copyPath);
    memset(g_childCommandLine, 0, sizeof g_childCommandLine);

    // One less than the buffers, so their last character always stays the terminator. Without our
    // own path, the temporary folder or a copy there, there is nothing sound to start: an empty
    // folder would put the copy into the current folder, which may be the program folder.
    DWORD length = GetModuleFileNameA(NULL, g_modulePath, sizeof g_modulePath - 1);
    if (length == 0 || length >= sizeof g_modulePath - 1) return;
    length = GetTempPathA(sizeof g_tempFolder - 1, g_tempFolder);
    if (length == 0 || length >= sizeof g_tempFolder - 1) return;
    if (GetTempFileNameA(g_tempFolder, "Del", 0, g_copyPath) == 0) return;
    if (!CopyFileA(g_modulePath, g_copyPath, FALSE)) {
        DeleteFileA(g_copyPath);  // the empty file the name was reserved with
        return;
    }
    // No access and no security attributes: a hold the child does not inherit, only there to have
    // the platform delete the copy once the last user of it is gone.
    HANDLE copy = CreateFileA(g_copyPath, 0, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, NULL);

    // An inheritable handle on this process, so that the child can wait for it to end: until
    // then this process's program file and current folder keep the program folder from going.
    HANDLE self = NULL;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0))
        self = NULL;

    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof process);

    int written;
    if (self)
        written = snprintf(g_childCommandLine, sizeof g_childCommandLine, "\"%s\" Test %lu", g_copyPath,
                           (unsigned long)(ULONG_PTR)self);
    else
        written = snprintf(g_childCommandLine, sizeof g_childCommandLine, "\"%s\" Test", g_copyPath);
    // A cut line would lose the marker and start the launch phase again: rather start nothing.
    if (written < 0 || (size_t)written >= sizeof g_childCommandLine) g_childCommandLine[0] = '\0';

    // The child's current folder is the temporary folder, not ours, which may be the program
    // folder it is to remove.
    BOOL started =
        CreateProcessA(NULL, g_childCommandLine, NULL, NULL, TRUE, 0, NULL, g_tempFolder, &startup, &process);
    if (started) WaitForInputIdle(process.hProcess, kIdleWaitMs);
    if (copy != INVALID_HANDLE_VALUE) CloseHandle(copy);
    if (self) CloseHandle(self);
    // The child's process and thread handles go with this process, which ends right after.
}

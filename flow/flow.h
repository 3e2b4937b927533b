// The uninstall flow: the phase decision, the confirmation and outcome boxes, and the hand-over
// to a temporary copy of the program.
#pragma once

#include <stddef.h>

#include "platform/platform.h"

// The owner of the flow's message boxes: the main window, stored by its window procedure on
// entry for every message.
extern HWND g_mainWindow;

// Room for a path or command line of the hand-over (the program's own path, the temporary folder,
// the copy's path, the child's command line), in characters with the terminator.
const size_t kPathBufferSize = 2048;

// How long the child waits for the launcher at most.
const DWORD kLauncherWaitMs = 5000;

// Runs this process's phase: without the removal marker on the command line, asks and hands
// over to a temporary copy; with it, removes the product and shows the outcome.
void RunUninstall(void);

// Copies the running program, whose full path is ownPath, into the temporary folder, holds the
// copy delete-on-close, starts it with the marker and a handle on this process, waits briefly for
// it to become idle, releases the copy and returns whether a child runs on to report. Shows
// nothing; leaves nothing behind when no child runs.
bool RelaunchFromTempCopy(const WCHAR* ownPath);

// The child's command line: the quoted copy path, the marker and, when there is one, the
// launcher's handle. False when it does not fit whole into size characters.
bool ComposeChildCommandLine(WCHAR* out, size_t size, const WCHAR* copyPath, HANDLE launcher);

// True when the argument "Test" stands among the arguments, split by the run-time's rules after
// the program's own part (the module's path, bare or quoted, when the line starts with it).
// *launcher gets the next argument when it is a plain decimal number, else NULL.
bool FindRemovalMarker(const WCHAR* commandLine, const WCHAR* modulePath, HANDLE* launcher);

// The child's wait for the launcher's process to end, bounded, dispatching messages meanwhile so
// that the launcher's idle wait ends at once; closes the handle. A value that names no other
// process is neither waited on nor closed.
void WaitForLauncher(HANDLE launcher);

// The uninstall flow: the phase decision, the confirmation and outcome boxes, and the hand-over
// to a temporary copy of the program.
#pragma once

#include "platform/platform.h"

// Runs this process's phase: without the removal marker on the command line, asks and hands
// over to a temporary copy; with it, removes the product and shows the outcome.
void RunUninstall(void);

// Copies the running program into the temporary folder, holds the copy delete-on-close, starts it
// with the marker and a handle on this process, waits briefly for it to become idle, releases the
// copy and returns. Shows and reports nothing.
void RelaunchFromTempCopy(void);

// True when "Test" stands as a whole argument after the program's own path. *launcher gets the
// launcher's process handle when the next argument is a plain decimal number, else NULL.
bool FindRemovalMarker(const char* commandLine, HANDLE* launcher);

// The child's wait for the launcher's process to end, bounded, dispatching messages meanwhile so
// that the launcher's idle wait ends at once; closes the handle.
void WaitForLauncher(HANDLE launcher);

// How long the child waits for the launcher at most.
const DWORD kLauncherWaitMs = 5000;

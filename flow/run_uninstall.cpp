// The flow of one process: the launch phase asks and hands over, the removal phase removes and
// reports.
#include "flow/flow.h"
#include "removal/removal.h"

HWND g_mainWindow = NULL;

static const char kCaption[] = "Orlavex Free Image Editor Uninstaller";
static const char kConfirmText[] =
    "You are about to Orlavex Free Image Editor\n\nPress OK to Uninstall Orlavex Free Image Editor.  "
    "Press CANCEL to Abort uninstall";
static const char kSuccessText[] = "Orlavex Free Image Editor Uninstalled";
static const char kErrorText[] =
    "There were errors during uninstall.  Typically these are permission errors.  Please close all "
    "applications and try again.  If errors still persist, try logging in as Administrator.";

static WCHAR g_ownWide[kPathBufferSize];

// The program's own path into ownPath (kPathBufferSize characters), read once for both phases;
// empty when it cannot be had whole. True when that is its exact narrow form, the only one the
// hand-over may open or copy. Otherwise it is the form the system's narrow command line has (a
// letter the code page lacks best-fitted), to tell the program's own part of that line from the
// arguments, and good for nothing else.
static bool ReadOwnPath(char* ownPath) {
    ownPath[0] = '\0';
    DWORD length = GetModuleFileNameW(NULL, g_ownWide, kPathBufferSize - 1);
    if (length == 0 || length >= kPathBufferSize - 1) return false;
    if (NarrowExactly(g_ownWide, ownPath, kPathBufferSize)) return true;
    if (WideCharToMultiByte(CP_ACP, 0, g_ownWide, -1, ownPath, kPathBufferSize, NULL, NULL) == 0) ownPath[0] = '\0';
    return false;
}

// The one place that shows a box: owned by the main window, with the program's caption.
static int ShowBox(const char* text, UINT type) {
    return MessageBoxA(g_mainWindow, text, kCaption, type);
}

void RunUninstall(void) {
    HANDLE launcher = NULL;
    const char* commandLine = GetCommandLineA();
    char ownPath[kPathBufferSize];
    bool exact = ReadOwnPath(ownPath);
    bool removed = false;
    if (FindRemovalMarker(commandLine, ownPath, &launcher)) {
        // The launcher's current folder and program file block the removal until it has ended.
        if (launcher) WaitForLauncher(launcher);
        removed = RemoveProduct() == 0;
    } else {
        // A box that fails (0) counts as declined, as does Cancel or Esc.
        if (ShowBox(kConfirmText, MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
        // The user pressed OK: a hand-over that started nothing must not end in silence. Only
        // the exact own path names this program's file.
        if (exact && RelaunchFromTempCopy(ownPath)) return;
    }
    if (removed)
        ShowBox(kSuccessText, MB_OK | MB_ICONINFORMATION);
    else
        ShowBox(kErrorText, MB_OK | MB_ICONWARNING);
}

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

// The program's own full path into ownPath (kPathBufferSize characters), read once for both
// phases; empty when it cannot be had whole.
static void ReadOwnPath(WCHAR* ownPath) {
    DWORD length = GetModuleFileNameW(NULL, ownPath, kPathBufferSize);
    if (length == 0 || length >= kPathBufferSize) ownPath[0] = '\0';
}

// The one place that shows a box: owned by the main window, with the program's caption.
static int ShowBox(const char* text, UINT type) {
    return MessageBoxA(g_mainWindow, text, kCaption, type);
}

void RunUninstall(void) {
    HANDLE launcher = NULL;
    WCHAR ownPath[kPathBufferSize];
    ReadOwnPath(ownPath);
    bool removed = false;
    if (FindRemovalMarker(GetCommandLineW(), ownPath, &launcher)) {
        // The launcher's current folder and program file block the removal until it has ended.
        if (launcher) WaitForLauncher(launcher);
        removed = RemoveProduct() == kRemoved;
    } else {
        // A box that fails (0) counts as declined, as does Cancel or Esc.
        if (ShowBox(kConfirmText, MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
        // The user pressed OK: a hand-over that started nothing must not end in silence.
        if (ownPath[0] != '\0' && RelaunchFromTempCopy(ownPath)) return;
    }
    if (removed)
        ShowBox(kSuccessText, MB_OK | MB_ICONINFORMATION);
    else
        ShowBox(kErrorText, MB_OK | MB_ICONWARNING);
}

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

static char g_ownPath[kPathBufferSize];

// The program's own path, to tell it from the arguments; empty when it cannot be had whole.
static const char* OwnPath(void) {
    DWORD length = GetModuleFileNameA(NULL, g_ownPath, sizeof g_ownPath - 1);
    if (length == 0 || length >= sizeof g_ownPath - 1) g_ownPath[0] = '\0';
    g_ownPath[sizeof g_ownPath - 1] = '\0';
    return g_ownPath;
}

static void ShowError(void) {
    MessageBoxA(g_mainWindow, kErrorText, kCaption, MB_OK | MB_ICONWARNING);
}

void RunUninstall(void) {
    HANDLE launcher = NULL;
    const char* commandLine = GetCommandLineA();
    if (FindRemovalMarker(commandLine, OwnPath(), &launcher)) {
        // The launcher's current folder and program file block the removal until it has ended.
        if (launcher) WaitForLauncher(launcher);
        if (RemoveProduct() == 0)
            MessageBoxA(g_mainWindow, kSuccessText, kCaption, MB_OK | MB_ICONINFORMATION);
        else
            ShowError();
        return;
    }
    // A box that fails (0) counts as declined, as does Cancel or Esc.
    if (MessageBoxA(g_mainWindow, kConfirmText, kCaption, MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
    // The user pressed OK: a hand-over that started nothing must not end in silence.
    if (!RelaunchFromTempCopy()) ShowError();
}

// The flow of one process: the launch phase asks and hands over, the removal phase removes and
// reports.
#include "app/main_window.h"
#include "flow/flow.h"
#include "removal/removal.h"

static const char kCaption[] = "Orlavex Free Image Editor Uninstaller";
static const char kConfirmText[] =
    "You are about to Orlavex Free Image Editor\n\nPress OK to Uninstall Orlavex Free Image Editor.  "
    "Press CANCEL to Abort uninstall";
static const char kSuccessText[] = "Orlavex Free Image Editor Uninstalled";
static const char kErrorText[] =
    "There were errors during uninstall.  Typically these are permission errors.  Please close all "
    "applications and try again.  If errors still persist, try logging in as Administrator.";

void RunUninstall(void) {
    HANDLE launcher = NULL;
    if (FindRemovalMarker(GetCommandLineA(), &launcher)) {
        // The launcher's current folder and program file block the removal until it has ended.
        if (launcher) WaitForLauncher(launcher);
        int outcome = RemoveProduct();
        if (outcome == 0)
            MessageBoxA(g_mainWindow, kSuccessText, kCaption, MB_OK | MB_ICONINFORMATION);
        else
            MessageBoxA(g_mainWindow, kErrorText, kCaption, MB_OK | MB_ICONWARNING);
        return;
    }
    // A box that fails (0) counts as declined, as does Cancel or Esc.
    if (MessageBoxA(g_mainWindow, kConfirmText, kCaption, MB_OKCANCEL | MB_ICONWARNING) == IDOK) RelaunchFromTempCopy();
}

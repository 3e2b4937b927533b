// The floor of the removal: the shell's tree delete of the folder named on the command line, with
// the very request the uninstaller makes (flags, double-NUL list, title, no owner), then one box.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>

static char g_list[MAX_PATH + 2];

// The folder as given, without the quotes a path with blanks comes in.
static size_t Unquote(char* text) {
    size_t length = strlen(text);
    if (length >= 2 && text[0] == '"' && text[length - 1] == '"') {
        memmove(text, text + 1, length - 2);
        length -= 2;
        text[length] = '\0';
    }
    return length;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    size_t length = Unquote(commandLine);
    if (length == 0 || length > MAX_PATH) return 2;
    memcpy(g_list, commandLine, length);  // the static buffer's zeros end the list twice
    SHFILEOPSTRUCTA request;
    memset(&request, 0, sizeof request);
    request.wFunc = FO_DELETE;
    request.pFrom = g_list;
    request.fFlags = FOF_NOCONFIRMATION | FOF_SIMPLEPROGRESS | FOF_NOERRORUI;
    request.lpszProgressTitle = "Deleting Files";
    int result = SHFileOperationA(&request);
    char text[64];
    snprintf(text, sizeof text, "shell delete: %d", result);
    MessageBoxA(NULL, text, "Bare", MB_OK);
    return 0;
}

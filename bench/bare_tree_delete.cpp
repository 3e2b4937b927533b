// For comparison with the shell: a plain Win32 delete of the tree named on the command line
// (depth first: files with DeleteFileA, folders with RemoveDirectoryA once empty), then one box.
#include <windows.h>
#include <stdio.h>
#include <string.h>

static int g_failures;

static void DeleteTreeAt(char* path, size_t length) {
    if (length + 4 >= MAX_PATH) {
        g_failures++;
        return;
    }
    memcpy(path + length, "\\*.*", 5);
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path, &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const char* name = entry.cFileName;
            if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
            size_t nameLength = strlen(name);
            if (length + 1 + nameLength >= MAX_PATH) {
                g_failures++;
                continue;
            }
            path[length] = '\\';
            memcpy(path + length + 1, name, nameLength + 1);
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                DeleteTreeAt(path, length + 1 + nameLength);
            else if (!DeleteFileA(path))
                g_failures++;
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    path[length] = '\0';
    if (!RemoveDirectoryA(path)) g_failures++;
}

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
    char path[MAX_PATH];
    size_t length = Unquote(commandLine);
    if (length == 0 || length >= MAX_PATH) return 2;
    memcpy(path, commandLine, length + 1);
    DeleteTreeAt(path, length);
    char text[64];
    snprintf(text, sizeof text, "tree delete: %d failures", g_failures);
    MessageBoxA(NULL, text, "Bare", MB_OK);
    return 0;
}

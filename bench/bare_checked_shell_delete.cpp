// The floor of the removal with its check: before the shell's tree delete of the folder named on
// the command line (the very request of bare_shell_delete.exe), the platform calls no sound check
// can do without: a search of every folder, an open of every entry as itself (what another program
// holds without delete sharing), the final path of every file (Wine shows a file link as a plain
// file), a close. Nothing is compared or kept: what is left is the price of the calls. Then one box.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

static WCHAR g_path[32768];
static WCHAR g_final[32768];
static WCHAR g_list[MAX_PATH + 2];

static HANDLE OpenAsItself(const WCHAR* path, DWORD access) {
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
}

static void CheckTreeAt(size_t length) {
    wcscpy(g_path + length, L"\\*");
    WIN32_FIND_DATAW entry;
    HANDLE search =
        FindFirstFileExW(g_path, FindExInfoBasic, &entry, FindExSearchNameMatch, NULL, FIND_FIRST_EX_LARGE_FETCH);
    g_path[length] = '\0';
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const WCHAR* name = entry.cFileName;
        if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0) continue;
        size_t end = length + 1 + wcslen(name);
        g_path[length] = '\\';
        wcscpy(g_path + length + 1, name);
        bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        HANDLE opened = OpenAsItself(g_path, DELETE | FILE_READ_ATTRIBUTES | (folder ? 0 : FILE_WRITE_DATA));
        if (opened != INVALID_HANDLE_VALUE) {
            if (!folder) GetFinalPathNameByHandleW(opened, g_final, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            CloseHandle(opened);
        }
        if (folder) CheckTreeAt(end);
        g_path[length] = '\0';
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR narrow, int) {
    WCHAR given[MAX_PATH + 3];
    if (MultiByteToWideChar(CP_ACP, 0, narrow, -1, given, MAX_PATH + 3) == 0) return 2;
    WCHAR* commandLine = given;
    size_t length = wcslen(commandLine);
    if (length >= 2 && commandLine[0] == '"' && commandLine[length - 1] == '"') {
        ++commandLine;
        length -= 2;
    }
    if (length == 0 || length > MAX_PATH) return 2;
    wcscpy(g_path, L"\\\\?\\");
    memcpy(g_path + 4, commandLine, length * sizeof(WCHAR));
    g_path[4 + length] = '\0';
    CheckTreeAt(4 + length);
    memcpy(g_list, commandLine, length * sizeof(WCHAR));  // the static buffer's zeros end the list twice
    SHFILEOPSTRUCTW request;
    memset(&request, 0, sizeof request);
    request.wFunc = FO_DELETE;
    request.pFrom = g_list;
    request.fFlags = FOF_NOCONFIRMATION | FOF_SIMPLEPROGRESS | FOF_NOERRORUI;
    request.lpszProgressTitle = L"Deleting Files";
    int result = SHFileOperationW(&request);
    char text[64];
    snprintf(text, sizeof text, "checked shell delete: %d", result);
    MessageBoxA(NULL, text, "Bare", MB_OK);
    return 0;
}

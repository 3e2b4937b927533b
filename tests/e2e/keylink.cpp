// keylink: makes and removes per-user registry links for the scenarios (reg cannot make one).
//
//   keylink.exe make KEY TARGET   KEY (new, below HKEY_CURRENT_USER) becomes a link to TARGET
//   keylink.exe remove KEY        the link KEY goes as a link, its target stays
//
// Exit code 0 when done (remove: also when there was no link), 1 otherwise, the error on stderr.

#include <windows.h>
#include <sddl.h>
#include <stdio.h>
#include <string.h>

static int Fail(const char* what, long code) {
    fprintf(stderr, "keylink: %s: %ld\n", what, code);
    return 1;
}

// "\Registry\User\<SID>\TARGET": the registry's own name of a per-user key.
static bool RegistryName(const char* target, WCHAR* out, int size) {
    HANDLE token;
    BYTE user[256];
    DWORD length = 0;
    char* sid = NULL;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    bool ok = GetTokenInformation(token, TokenUser, user, sizeof user, &length) &&
              ConvertSidToStringSidA(((TOKEN_USER*)user)->User.Sid, &sid);
    CloseHandle(token);
    if (!ok) return false;
    char name[1024];
    snprintf(name, sizeof name, "\\Registry\\User\\%s\\%s", sid, target);
    LocalFree(sid);
    return MultiByteToWideChar(CP_ACP, 0, name, -1, out, size) > 1;
}

static int Make(const char* key, const char* target) {
    WCHAR name[1024];
    if (!RegistryName(target, name, 1024)) return Fail("no registry name for the target", (long)GetLastError());
    HKEY link;
    DWORD disposition = 0;
    LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, NULL, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS, NULL, &link,
                                  &disposition);
    if (result != ERROR_SUCCESS) return Fail("RegCreateKeyExA", result);
    if (disposition != REG_CREATED_NEW_KEY) {
        RegCloseKey(link);
        return Fail("the key is there already", 0);
    }
    result = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, (const BYTE*)name,
                            (DWORD)(wcslen(name) * sizeof(WCHAR)));
    RegCloseKey(link);
    return result == ERROR_SUCCESS ? 0 : Fail("RegSetValueExW", result);
}

static int Remove(const char* key) {
    typedef LONG(WINAPI * DeleteKeyFn)(HANDLE);
    DeleteKeyFn deleteKey = (DeleteKeyFn)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey");
    HKEY link;
    LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, key, REG_OPTION_OPEN_LINK, KEY_READ | DELETE, &link);
    if (result == ERROR_FILE_NOT_FOUND) return 0;
    if (result != ERROR_SUCCESS) return Fail("RegOpenKeyExA", result);
    DWORD type = REG_NONE;
    bool isLink =
        RegQueryValueExA(link, "SymbolicLinkValue", NULL, &type, NULL, NULL) == ERROR_SUCCESS && type == REG_LINK;
    LONG status = isLink && deleteKey ? deleteKey(link) : 0;
    RegCloseKey(link);
    return status == 0 ? 0 : Fail("NtDeleteKey", status);
}

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "make") == 0) return Make(argv[2], argv[3]);
    if (argc == 3 && strcmp(argv[1], "remove") == 0) return Remove(argv[2]);
    fputs("usage: keylink make KEY TARGET | keylink remove KEY\n", stderr);
    return 1;
}

// Simulated Windows: the registry.
#pragma once

#include "platform/sim/win_files.h"
#include "platform/sim/win_text.h"
#include "platform/sim/win_types.h"

#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define HKEY_CURRENT_CONFIG ((HKEY)(uintptr_t)0x80000005u)

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_CREATE_LINK 0x0020
#define WRITE_DAC 0x00040000L
#define WRITE_OWNER 0x00080000L
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006

#define REG_OPTION_OPEN_LINK 0x0008
#define REG_NONE 0
#define REG_SZ 1
#define REG_DWORD 4
#define REG_LINK 6

#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L

LSTATUS WINAPI RegOpenKeyExA(HKEY root, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS WINAPI RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS WINAPI RegCloseKey(HKEY key);
LSTATUS WINAPI RegEnumKeyExA(HKEY key,
                             DWORD index,
                             LPSTR name,
                             LPDWORD nameLength,
                             LPDWORD reserved,
                             LPSTR className,
                             LPDWORD classLength,
                             FILETIME* lastWrite);
LSTATUS WINAPI RegEnumKeyExW(HKEY key,
                             DWORD index,
                             LPWSTR name,
                             LPDWORD nameLength,
                             LPDWORD reserved,
                             LPWSTR className,
                             LPDWORD classLength,
                             FILETIME* lastWrite);
LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD size);
LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD size);
LSTATUS WINAPI SHDeleteKeyW(HKEY key, LPCWSTR subKey);

// Simulated Windows: wide strings and the ANSI code page.
#pragma once

#include "platform/sim/win_types.h"

// Wide characters are UTF-16 code units, as on Windows; held in wchar_t so that L"" literals serve.
typedef wchar_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

#define CP_ACP 0
#define MB_ERR_INVALID_CHARS 0x8
#define WC_NO_BEST_FIT_CHARS 0x400
#define ERROR_NO_UNICODE_TRANSLATION 1113L

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength);
int WINAPI WideCharToMultiByte(UINT codePage,
                               DWORD flags,
                               LPCWSTR wide,
                               int wideLength,
                               LPSTR text,
                               int length,
                               LPCSTR defaultChar,
                               BOOL* usedDefaultChar);

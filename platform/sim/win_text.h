// Simulated Windows: wide strings and the ANSI code page.
#pragma once

#include "platform/sim/win_types.h"

// Wide characters are UTF-16 code units, as on Windows; held in wchar_t so that L"" literals serve.
typedef wchar_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

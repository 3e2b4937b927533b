// The delay-load helper of the win32 build: the linker's stub of each delay-loaded system call
// (cmake/delay-import.cmake) comes here at its first call. It replaces the toolchain's helper,
// which costs a sixth of the program's size budget for what the program never needs (notification
// and failure hooks, unloading, bound imports, exceptions).
//
// At the first call of any of them it binds every call of every delay-loaded library at once, so
// that a library or a call that is missing is found before the program has done anything: the
// first such call is WinMain's first after it restricted the DLL search. When one cannot be bound
// the process ends there, with the exit code it always has (0): nothing was changed, and the
// launcher, when this is its copy, sees a child that ended before its first box and shows the
// error box. Going on is no choice, since the calls' stubs have nothing to call.
#include "platform/platform.h"

// The libraries' descriptors, as dlltool names them after each delay-load import library
// (cmake/win32.cmake, WIN32_DELAYED_DLLS).
extern "C" {
extern IMAGE_DELAYLOAD_DESCRIPTOR advapi32Delayed __asm__("__DELAY_IMPORT_DESCRIPTOR_libadvapi32_delay_a");
extern IMAGE_DELAYLOAD_DESCRIPTOR shell32Delayed __asm__("__DELAY_IMPORT_DESCRIPTOR_libshell32_delay_a");
extern IMAGE_DELAYLOAD_DESCRIPTOR shlwapiDelayed __asm__("__DELAY_IMPORT_DESCRIPTOR_libshlwapi_delay_a");
extern IMAGE_DELAYLOAD_DESCRIPTOR user32Delayed __asm__("__DELAY_IMPORT_DESCRIPTOR_libuser32_delay_a");
extern IMAGE_DOS_HEADER __ImageBase;  // the linker's name for the start of the image
}

static const IMAGE_DELAYLOAD_DESCRIPTOR* const kDelayedLibraries[] = {&advapi32Delayed, &shell32Delayed,
                                                                      &shlwapiDelayed, &user32Delayed};

typedef BOOL(WINAPI* SetDefaultDllDirectoriesFn)(DWORD);

// The library by its full path in the system folder, so that no other folder is searched for it.
// Its own dependencies are searched in the system folder only where the system has the
// LOAD_LIBRARY_SEARCH_* flags (Windows 8, Windows 7 and Vista with KB2533623); elsewhere the altered
// search order starts in the library's folder, the system folder, and leaves out the program's.
static HMODULE LoadFromSystemFolder(const char* name) {
    WCHAR folder[MAX_PATH];
    WCHAR path[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || FormatText(path, MAX_PATH, L"%ls\\%hs", folder, name) < 0) return NULL;
    SetDefaultDllDirectoriesFn setDefaultDllDirectories;
    DWORD flags = FindKernelCall("SetDefaultDllDirectories", &setDefaultDllDirectories) ? LOAD_LIBRARY_SEARCH_SYSTEM32
                                                                                        : LOAD_WITH_ALTERED_SEARCH_PATH;
    return LoadLibraryExW(path, NULL, flags);
}

// Loads one library, unless loaded already, and fills each slot of its calls; false when the
// library or one of its calls is missing. The descriptor's addresses are relative to the image.
static bool BindLibrary(const IMAGE_DELAYLOAD_DESCRIPTOR* library) {
    BYTE* image = (BYTE*)&__ImageBase;
    HMODULE* module = (HMODULE*)(image + library->ModuleHandleRVA);
    if (!*module) *module = LoadFromSystemFolder((const char*)(image + library->DllNameRVA));
    if (!*module) return false;
    const IMAGE_THUNK_DATA32* names = (const IMAGE_THUNK_DATA32*)(image + library->ImportNameTableRVA);
    FARPROC* slots = (FARPROC*)(image + library->ImportAddressTableRVA);
    for (; names->u1.AddressOfData; ++names, ++slots) {
        // The import libraries ask for every call by its name, none by ordinal.
        const IMAGE_IMPORT_BY_NAME* named = (const IMAGE_IMPORT_BY_NAME*)(image + names->u1.AddressOfData);
        *slots = GetProcAddress(*module, (const char*)named->Name);
        if (!*slots) return false;
    }
    return true;
}

extern "C" FARPROC WINAPI __delayLoadHelper2(const IMAGE_DELAYLOAD_DESCRIPTOR* library, const FARPROC* slot) {
    for (const IMAGE_DELAYLOAD_DESCRIPTOR* other : kDelayedLibraries)
        if (!BindLibrary(other)) ExitProcess(0);
    // The caller's own library, when it is not one of those (a test's), is bound the same way.
    if (!BindLibrary(library)) ExitProcess(0);
    return *slot;
}

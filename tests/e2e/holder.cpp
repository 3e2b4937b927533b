// holder: keeps one file open the way a running image viewer would (read sharing only, so
// nobody may delete it), until told to let go.
//
//   holder.exe FILE RELEASE
//
// Opens FILE with FILE_SHARE_READ only, prints "held" on stdout once the handle is open, then
// waits until the file RELEASE exists (at most 120 s) and ends. Exit code 0 after a release,
// 1 when FILE could not be opened (the error on stderr), 2 when the wait ran out.

#include <windows.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: holder FILE RELEASE\n", stderr);
        return 1;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "holder: cannot open %s: error %lu\n", argv[1], (unsigned long)GetLastError());
        return 1;
    }
    puts("held");
    fflush(stdout);
    for (int waited = 0; waited < 120000; waited += 50) {
        if (GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES) {
            CloseHandle(file);
            return 0;
        }
        Sleep(50);
    }
    CloseHandle(file);
    return 2;
}

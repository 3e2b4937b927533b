// boxdriver: runs a command line, follows that process and every process it
// starts, reads and answers their message boxes, and reports on stdout what
// it saw, one machine-readable line per event:
//
//   proc proc=<k> pid=<n> parent=<n> exe="..." t=<ms>
//   box pid=<n> proc=<k> caption="..." text="..." buttons=OK,Cancel owner=<0|1> owner_visible=<0|1> answer=<ok|cancel>
//   t=<ms> visible pid=<n> proc=<k> class="..." title="..." t=<ms> exit proc=<k> pid=<n> code=<n|unknown> killed=<0|1>
//   t=<ms> done boxes=<n> timeout=<0|1>
//
// proc=1 is the started process, 2.. its descendants in the order they were
// found. t is milliseconds since the start. Quoted values escape '\', '"',
// line feed, carriage return and tab as \\ \" \n \r \t, other control
// characters as \xNN. Exit code: 0 when every followed process ended within
// the time limit, 1 on time-out (the rest are terminated), 2 on usage or
// start errors.
//
// Used by the end-to-end tests under Wine, so it polls rather than hooks:
// nothing in the program under test has to cooperate.

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // QueryFullProcessImageNameA
#endif
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

enum {
    kMaxProcs = 64,
    kMaxWindows = 512,
    kMaxAnswers = 64,
    kMaxSnapshot = 2048,
    kTextMax = 2048,
    kLineMax = 8192,
    kPollMs = 20,
    kDefaultTimeoutMs = 20000,
    kKillWaitMs = 2000,
};

struct FollowedProc {
    DWORD pid;
    DWORD parent;
    HANDLE handle;  // NULL when it could not be opened: then the snapshot tells its end
    int ended;
    int killed;
    DWORD code;
    int codeKnown;
    int announced;  // its proc line has been printed
    DWORD foundMs;
    DWORD endMs;
};

struct SeenWindow {
    HWND hwnd;
    DWORD pid;
    int reported;  // its line has been printed (it was visible once)
    int isBox;
    int answer;  // IDOK or IDCANCEL, for boxes
    int answered;
    DWORD answerAtMs;
    unsigned scan;  // last scan that found it; older entries are dropped
};

struct SnapEntry {
    DWORD pid;
    DWORD parent;
    char exe[MAX_PATH];
};

static FollowedProc g_procs[kMaxProcs];
static int g_procCount;
static SeenWindow g_windows[kMaxWindows];
static int g_windowCount;
static int g_answers[kMaxAnswers];
static int g_answerCount;
static int g_nextAnswer;
static int g_boxCount;
static unsigned g_scan;
static DWORD g_startTick;
static DWORD g_delayMs;

static DWORD ElapsedMs(void) {
    return GetTickCount() - g_startTick;
}

// Quotes-safe copy of arbitrary window text, so every line splits unambiguously.
static void Escape(const char* in, char* out, size_t outSize) {
    size_t n = 0;
    if (outSize == 0) return;
    for (; *in; in++) {
        char piece[8];
        unsigned char c = (unsigned char)*in;
        if (c == '\\')
            snprintf(piece, sizeof piece, "\\\\");
        else if (c == '"')
            snprintf(piece, sizeof piece, "\\\"");
        else if (c == '\n')
            snprintf(piece, sizeof piece, "\\n");
        else if (c == '\r')
            snprintf(piece, sizeof piece, "\\r");
        else if (c == '\t')
            snprintf(piece, sizeof piece, "\\t");
        else if (c < 0x20 || c == 0x7f)
            snprintf(piece, sizeof piece, "\\x%02X", c);
        else {
            piece[0] = (char)c;
            piece[1] = 0;
        }
        size_t len = strlen(piece);
        if (n + len >= outSize) break;
        memcpy(out + n, piece, len);
        n += len;
    }
    out[n] = 0;
}

static void PrintLine(const char* line) {
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

static int FindProc(DWORD pid) {
    for (int i = 0; i < g_procCount; i++)
        if (g_procs[i].pid == pid) return i;
    return -1;
}

// The full path when the process can tell it, else the snapshot's name. A
// process caught just after its start under Wine has neither yet.
static void ExeName(HANDLE handle, const char* fallback, char* out, DWORD outSize) {
    DWORD size = outSize;
    if (handle != NULL && QueryFullProcessImageNameA(handle, 0, out, &size) && out[0] != 0) return;
    snprintf(out, outSize, "%s", fallback);
}

// Prints the process's line once its name is known; force prints it anyway
// (before its first window line or its end).
static void Announce(int index, const char* exeFallback, int force) {
    FollowedProc* p = &g_procs[index];
    if (p->announced) return;
    char exe[MAX_PATH], exeEsc[2 * MAX_PATH], line[kLineMax];
    ExeName(p->handle, exeFallback, exe, sizeof exe);
    if (exe[0] == 0 && !force) return;
    p->announced = 1;
    Escape(exe, exeEsc, sizeof exeEsc);
    snprintf(line, sizeof line, "proc proc=%d pid=%lu parent=%lu exe=\"%s\" t=%lu", index + 1, (unsigned long)p->pid,
             (unsigned long)p->parent, exeEsc, (unsigned long)p->foundMs);
    PrintLine(line);
}

static int AddProc(DWORD pid, DWORD parent, HANDLE handle) {
    if (g_procCount >= kMaxProcs) return -1;
    FollowedProc* p = &g_procs[g_procCount];
    memset(p, 0, sizeof *p);
    p->pid = pid;
    p->parent = parent;
    p->handle = handle;
    p->foundMs = ElapsedMs();
    return g_procCount++;
}

static void MarkEnded(FollowedProc* p) {
    Announce((int)(p - g_procs), "", 1);
    p->ended = 1;
    p->endMs = ElapsedMs();
    if (p->handle != NULL && GetExitCodeProcess(p->handle, &p->code)) p->codeKnown = 1;
}

// Reads the exit of every followed process that has an open handle.
static void CheckExits(void) {
    for (int i = 0; i < g_procCount; i++) {
        FollowedProc* p = &g_procs[i];
        if (p->ended || p->handle == NULL) continue;
        if (WaitForSingleObject(p->handle, 0) == WAIT_OBJECT_0) MarkEnded(p);
    }
}

// Adopts every live process whose parent is followed. Runs after CheckExits:
// a child is created before its parent can end, so a parent seen ended there
// has all its live children in this snapshot. Followed processes keep their
// handles open, so their ids cannot be reused by strangers meanwhile.
static void AdoptDescendants(void) {
    static SnapEntry snap[kMaxSnapshot];
    int count = 0;
    HANDLE hs = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hs == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 pe;
    pe.dwSize = sizeof pe;
    for (BOOL ok = Process32First(hs, &pe); ok && count < kMaxSnapshot; ok = Process32Next(hs, &pe)) {
        snap[count].pid = pe.th32ProcessID;
        snap[count].parent = pe.th32ParentProcessID;
        snprintf(snap[count].exe, sizeof snap[count].exe, "%s", pe.szExeFile);
        count++;
    }
    CloseHandle(hs);

    // Followed processes without a handle have ended once they are gone.
    for (int i = 0; i < g_procCount; i++) {
        FollowedProc* p = &g_procs[i];
        if (p->ended || p->handle != NULL) continue;
        int present = 0;
        for (int j = 0; j < count; j++)
            if (snap[j].pid == p->pid) present = 1;
        if (!present) MarkEnded(p);
    }

    for (int i = 0; i < g_procCount; i++) {
        if (g_procs[i].announced) continue;
        const char* name = "";
        for (int j = 0; j < count; j++)
            if (snap[j].pid == g_procs[i].pid) name = snap[j].exe;
        Announce(i, name, 0);
    }

    // Repeat until nothing new: a grandchild may be listed before its parent.
    for (int added = 1; added;) {
        added = 0;
        for (int j = 0; j < count; j++) {
            if (snap[j].pid == 0 || FindProc(snap[j].pid) >= 0) continue;
            if (FindProc(snap[j].parent) < 0) continue;
            HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE, snap[j].pid);
            if (h == NULL) h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, snap[j].pid);
            if (AddProc(snap[j].pid, snap[j].parent, h) < 0) {
                if (h != NULL) CloseHandle(h);
                return;
            }
            Announce(g_procCount - 1, snap[j].exe, 0);
            added = 1;
        }
    }
}

static int FindWindowEntry(HWND hwnd) {
    for (int i = 0; i < g_windowCount; i++)
        if (g_windows[i].hwnd == hwnd) return i;
    return -1;
}

struct BoxParts {
    HWND text;
    char buttons[kTextMax];
    size_t buttonsLen;
};

// Collects the text control (id 0xFFFF; compared in 16 bits because dialog
// templates store it either as a WORD or as a DWORD -1) and the visible buttons.
static BOOL CALLBACK BoxChildProc(HWND child, LPARAM lp) {
    BoxParts* parts = (BoxParts*)lp;
    char cls[64];
    if (!GetClassNameA(child, cls, sizeof cls)) return TRUE;
    if (_stricmp(cls, "Static") == 0 && (GetDlgCtrlID(child) & 0xFFFF) == 0xFFFF && parts->text == NULL) {
        parts->text = child;
    } else if (_stricmp(cls, "Button") == 0 && (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) {
        char raw[256], label[256];
        size_t n = 0;
        GetWindowTextA(child, raw, sizeof raw);
        for (const char* s = raw; *s && n + 1 < sizeof label; s++) {
            if (*s == '&') {
                if (s[1] != '&') continue;
                s++;
            }
            label[n++] = *s;
        }
        label[n] = 0;
        int w = snprintf(parts->buttons + parts->buttonsLen, sizeof parts->buttons - parts->buttonsLen, "%s%s",
                         parts->buttonsLen ? "," : "", label);
        if (w > 0) {
            parts->buttonsLen += (size_t)w;
            if (parts->buttonsLen >= sizeof parts->buttons) parts->buttonsLen = sizeof parts->buttons - 1;
        }
    }
    return TRUE;
}

static void ReportWindow(SeenWindow* w, int procIndex) {
    char cls[256], title[kTextMax], titleEsc[2 * kTextMax], line[kLineMax];
    GetClassNameA(w->hwnd, cls, sizeof cls);
    GetWindowTextA(w->hwnd, title, sizeof title);
    Escape(title, titleEsc, sizeof titleEsc);

    BoxParts parts;
    memset(&parts, 0, sizeof parts);
    if (strcmp(cls, "#32770") == 0) EnumChildWindows(w->hwnd, BoxChildProc, (LPARAM)&parts);

    // A dialog without the message-box text control (a progress dialog, say)
    // is reported as a plain window and left alone.
    if (parts.text != NULL) {
        char text[kTextMax], textEsc[2 * kTextMax], buttonsEsc[2 * kTextMax];
        GetWindowTextA(parts.text, text, sizeof text);
        Escape(text, textEsc, sizeof textEsc);
        Escape(parts.buttons, buttonsEsc, sizeof buttonsEsc);
        HWND owner = GetWindow(w->hwnd, GW_OWNER);
        w->isBox = 1;
        w->answer = g_nextAnswer < g_answerCount ? g_answers[g_nextAnswer++] : IDOK;
        w->answerAtMs = ElapsedMs() + g_delayMs;
        g_boxCount++;
        snprintf(line, sizeof line,
                 "box pid=%lu proc=%d caption=\"%s\" text=\"%s\" buttons=%s owner=%d owner_visible=%d answer=%s t=%lu",
                 (unsigned long)w->pid, procIndex + 1, titleEsc, textEsc, buttonsEsc, owner != NULL ? 1 : 0,
                 owner != NULL && IsWindowVisible(owner) ? 1 : 0, w->answer == IDOK ? "ok" : "cancel",
                 (unsigned long)ElapsedMs());
    } else {
        char clsEsc[512];
        Escape(cls, clsEsc, sizeof clsEsc);
        snprintf(line, sizeof line, "visible pid=%lu proc=%d class=\"%s\" title=\"%s\" t=%lu", (unsigned long)w->pid,
                 procIndex + 1, clsEsc, titleEsc, (unsigned long)ElapsedMs());
    }
    PrintLine(line);
}

static BOOL CALLBACK TopWindowProc(HWND hwnd, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    int procIndex = FindProc(pid);
    if (procIndex < 0) return TRUE;
    Announce(procIndex, "", 1);

    int i = FindWindowEntry(hwnd);
    if (i < 0) {
        if (g_windowCount >= kMaxWindows) return TRUE;
        i = g_windowCount++;
        memset(&g_windows[i], 0, sizeof g_windows[i]);
        g_windows[i].hwnd = hwnd;
        g_windows[i].pid = pid;
    }
    SeenWindow* w = &g_windows[i];
    w->scan = g_scan;
    // A box is read only once visible: its text is set before it is shown.
    if (!w->reported && IsWindowVisible(hwnd)) {
        w->reported = 1;
        ReportWindow(w, procIndex);
    }
    if (w->isBox && !w->answered && (LONG)(ElapsedMs() - w->answerAtMs) >= 0) {
        w->answered = 1;
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(w->answer, BN_CLICKED), 0);
    }
    return TRUE;
}

static void ScanWindows(void) {
    g_scan++;
    EnumWindows(TopWindowProc, 0);
    // Forget windows that are gone, so a recycled handle counts as a new window.
    int kept = 0;
    for (int i = 0; i < g_windowCount; i++)
        if (g_windows[i].scan == g_scan) g_windows[kept++] = g_windows[i];
    g_windowCount = kept;
}

static int AllEnded(void) {
    for (int i = 0; i < g_procCount; i++)
        if (!g_procs[i].ended) return 0;
    return 1;
}

static void Usage(void) {
    fputs(
        "usage: boxdriver [--cwd DIR] [--timeout MS] [--delay MS] [--answer ok|cancel]... [--env NAME=VALUE]...\n"
        "                 [--application EXE]\n"
        "                 (-- COMMANDLINE... | --command-file FILE)\n"
        "  --cwd DIR      current folder of the started process (a Windows path)\n"
        "  --timeout MS   time limit for all followed processes (default 20000)\n"
        "  --delay MS     how long each box stays up before it is answered (default 0)\n"
        "  --answer A     answer for the next box, in order; OK once they run out\n"
        "  --env N=V      sets N to V in the started process's environment (V may be any Unicode)\n"
        "  --command-file FILE  the command line is FILE's first line, as written (quotes included)\n"
        "  --application EXE    the program to start, given apart (CreateProcessA's first argument), so\n"
        "                 that the command line is kept as written even when its path is unquoted\n"
        "Everything after -- is passed to CreateProcessA as written.\n",
        stderr);
}

// Reads one argument the way the C run-time splits a command line; returns
// the raw position after it, or NULL when there is none or it is too long.
static const char* NextArg(const char* p, char* out, size_t outSize) {
    size_t n = 0;
    int quoted = 0, overflow = 0;
    while (*p == ' ' || *p == '\t') p++;
    if (*p == 0) return NULL;
    while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
        char c;
        if (*p == '\\') {
            size_t bs = 0;
            while (p[bs] == '\\') bs++;
            size_t literal = p[bs] == '"' ? bs / 2 : bs;
            for (size_t k = 0; k < literal; k++) {
                if (n + 1 < outSize)
                    out[n++] = '\\';
                else
                    overflow = 1;
            }
            p += bs;
            if (p[0] != '"' || bs % 2 == 0) continue;
            c = '"';
            p++;
        } else if (*p == '"') {
            if (quoted && p[1] == '"') {
                c = '"';
                p += 2;
            } else {
                quoted = !quoted;
                p++;
                continue;
            }
        } else {
            c = *p++;
        }
        if (n + 1 < outSize)
            out[n++] = c;
        else
            overflow = 1;
    }
    out[n] = 0;
    return overflow ? NULL : p;
}

// The program's own name follows simpler rules: up to the closing quote, or to a blank.
static const char* SkipProgramName(const char* p) {
    if (*p == '"') {
        p++;
        while (*p && *p != '"') p++;
        if (*p == '"') p++;
    } else {
        while (*p && *p != ' ' && *p != '\t') p++;
    }
    return p;
}

// The --env values are taken from the Unicode command line: the ANSI one has already turned every
// character outside the code page into '?', and such values are what some tests are about.
static int ApplyEnvironment(void) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == NULL) return 0;
    int ok = 1;
    for (int i = 1; i < argc && wcscmp(argv[i], L"--") != 0 && wcscmp(argv[i], L"--command-file") != 0; i++) {
        if (wcscmp(argv[i], L"--env") != 0 || i + 1 >= argc) continue;
        LPWSTR name = argv[++i];
        LPWSTR equals = wcschr(name, L'=');
        if (equals == NULL || equals == name) {
            ok = 0;
            break;
        }
        *equals = 0;
        if (!SetEnvironmentVariableW(name, equals + 1)) ok = 0;
    }
    LocalFree(argv);
    return ok;
}

// The first line of FILE, without its line end.
static int ReadCommandFile(const char* path, char* out, size_t outSize) {
    FILE* f = fopen(path, "rb");
    if (f == NULL) return 0;
    int ok = fgets(out, (int)outSize, f) != NULL;
    fclose(f);
    if (ok) out[strcspn(out, "\r\n")] = 0;
    return ok;
}

static int ParseMs(const char* s, DWORD* out) {
    char* end = NULL;
    unsigned long v = strtoul(s, &end, 10);
    if (*s == 0 || *end != 0 || v > 0x7FFFFFFFul) return 0;
    *out = (DWORD)v;
    return 1;
}

int main(void) {
    // Line feeds only, whatever the console layer would add.
    _setmode(_fileno(stdout), _O_BINARY);

    static char cwd[MAX_PATH];
    static char application[MAX_PATH];
    static char command[32768];
    DWORD timeoutMs = kDefaultTimeoutMs;
    int haveCwd = 0, haveCommand = 0, haveApplication = 0;

    const char* p = SkipProgramName(GetCommandLineA());
    char arg[MAX_PATH];
    for (;;) {
        const char* next = NextArg(p, arg, sizeof arg);
        if (next == NULL) break;
        p = next;
        if (strcmp(arg, "--") == 0) {
            while (*p == ' ' || *p == '\t') p++;
            if (snprintf(command, sizeof command, "%s", p) >= (int)sizeof command) {
                fputs("boxdriver: command line too long\n", stderr);
                return 2;
            }
            haveCommand = command[0] != 0;
            break;
        }
        int isValued = strcmp(arg, "--cwd") == 0 || strcmp(arg, "--timeout") == 0 || strcmp(arg, "--delay") == 0 ||
                       strcmp(arg, "--answer") == 0 || strcmp(arg, "--env") == 0 ||
                       strcmp(arg, "--command-file") == 0 || strcmp(arg, "--application") == 0;
        if (!isValued) {
            fprintf(stderr, "boxdriver: unknown argument '%s'\n", arg);
            Usage();
            return 2;
        }
        char value[MAX_PATH];
        next = NextArg(p, value, sizeof value);
        if (next == NULL) {
            fprintf(stderr, "boxdriver: %s needs a value\n", arg);
            Usage();
            return 2;
        }
        p = next;
        if (strcmp(arg, "--cwd") == 0) {
            snprintf(cwd, sizeof cwd, "%s", value);
            haveCwd = 1;
        } else if (strcmp(arg, "--application") == 0) {
            snprintf(application, sizeof application, "%s", value);
            haveApplication = 1;
        } else if (strcmp(arg, "--env") == 0) {
            // Applied from the Unicode command line below.
        } else if (strcmp(arg, "--command-file") == 0) {
            if (!ReadCommandFile(value, command, sizeof command) || command[0] == 0) {
                fprintf(stderr, "boxdriver: no command line in '%s'\n", value);
                return 2;
            }
            haveCommand = 1;
            break;
        } else if (strcmp(arg, "--timeout") == 0 || strcmp(arg, "--delay") == 0) {
            if (!ParseMs(value, strcmp(arg, "--timeout") == 0 ? &timeoutMs : &g_delayMs)) {
                fprintf(stderr, "boxdriver: %s wants milliseconds, not '%s'\n", arg, value);
                return 2;
            }
        } else {
            int answer = _stricmp(value, "ok") == 0 ? IDOK : _stricmp(value, "cancel") == 0 ? IDCANCEL : 0;
            if (answer == 0 || g_answerCount >= kMaxAnswers) {
                fprintf(stderr, "boxdriver: bad or too many answers at '%s' (ok|cancel)\n", value);
                return 2;
            }
            g_answers[g_answerCount++] = answer;
        }
    }
    if (!haveCommand) {
        fputs("boxdriver: nothing to run (missing -- COMMANDLINE or --command-file)\n", stderr);
        Usage();
        return 2;
    }
    if (!ApplyEnvironment()) {
        fputs("boxdriver: --env wants NAME=VALUE\n", stderr);
        return 2;
    }

    // Make sure the desktop exists before the program under test runs: under
    // Wine the first process that needs it starts the desktop process
    // (explorer.exe) as its child, which would then be followed and never end.
    // Wine's prefix start-up normally has done so already.
    GetDesktopWindow();

    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    memset(&pi, 0, sizeof pi);
    g_startTick = GetTickCount();
    if (!CreateProcessA(haveApplication ? application : NULL, command, NULL, NULL, FALSE, 0, NULL, haveCwd ? cwd : NULL,
                        &si, &pi)) {
        fprintf(stderr, "boxdriver: cannot start [%s]: error %lu\n", command, (unsigned long)GetLastError());
        return 2;
    }
    CloseHandle(pi.hThread);
    AddProc(pi.dwProcessId, GetCurrentProcessId(), pi.hProcess);

    int timedOut = 0;
    for (;;) {
        CheckExits();
        AdoptDescendants();
        ScanWindows();
        if (AllEnded()) break;
        if (ElapsedMs() >= timeoutMs) {
            timedOut = 1;
            break;
        }
        Sleep(kPollMs);
    }

    if (timedOut) {
        for (int i = 0; i < g_procCount; i++) {
            FollowedProc* fp = &g_procs[i];
            if (fp->ended || fp->handle == NULL) continue;
            if (TerminateProcess(fp->handle, 1)) fp->killed = 1;
            WaitForSingleObject(fp->handle, kKillWaitMs);
            MarkEnded(fp);
        }
    }

    char line[kLineMax];
    for (int i = 0; i < g_procCount; i++) {
        FollowedProc* fp = &g_procs[i];
        char code[32];
        if (fp->ended && fp->codeKnown)
            snprintf(code, sizeof code, "%lu", (unsigned long)fp->code);
        else
            snprintf(code, sizeof code, "unknown");
        snprintf(line, sizeof line, "exit proc=%d pid=%lu code=%s killed=%d t=%lu", i + 1, (unsigned long)fp->pid, code,
                 fp->killed, (unsigned long)fp->endMs);
        PrintLine(line);
        if (fp->handle != NULL) CloseHandle(fp->handle);
    }
    snprintf(line, sizeof line, "done boxes=%d timeout=%d", g_boxCount, timedOut);
    PrintLine(line);
    return timedOut ? 1 : 0;
}

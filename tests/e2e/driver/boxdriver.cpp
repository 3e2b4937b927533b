// boxdriver: starts one command line inside a job object, follows that process and every process
// it starts, reads and answers their message boxes, and tells what happened: one line per event
// on stdout (the format in README.md), or, with --readable, the same as text for a person.
//
// Used by the end-to-end tests and by the benchmark under Wine, so nothing in the program under
// test has to cooperate, and the times are taken where the events are seen: processes from the
// job's completion-port notices (on their own thread), windows from the window system's creation
// event, both on QueryPerformanceCounter. Only the visibility of the followed processes' windows
// is read every kPollMs: Wine 8 sends no show event for another process's windows.

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601  // QueryFullProcessImageNameA, SetWinEventHook
#endif
#include <windows.h>
#include <shellapi.h>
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
    kTextMax = 2048,
    kLineMax = 8192,
    kPollMs = 20,
    kDefaultTimeoutMs = 20000,
    kKillWaitMs = 2000,
    kReadyWaitMs = 1000,  // per look: a box that does not answer yet is looked at again
    kWakeMessage = WM_APP + 1,
};

struct FollowedProc {
    DWORD pid;
    DWORD parent;
    HANDLE handle;  // NULL when it could not be opened: its exit code is unknown then
    char exe[MAX_PATH];
    long long foundUs, endUs;
    int ended, killed, codeKnown, announced;
    DWORD code;
};

struct SeenWindow {
    HWND hwnd;
    DWORD pid;
    long long createdUs;
    int checked;  // whether it is a message box has been decided
    int isBox;
    int answer;  // IDOK or IDCANCEL, for boxes
    long long answerAtUs;
    char boxLine[kLineMax];  // filled when the box is ready, printed when it is answered
    int done;                // reported, or gone
};

// The job's notices are read on their own thread: what both threads touch is under g_lock.
static CRITICAL_SECTION g_lock;
static FollowedProc g_procs[kMaxProcs];
static int g_procCount;
static volatile LONG g_allEnded;

static SeenWindow g_windows[kMaxWindows];
static int g_windowCount;
static int g_answers[kMaxAnswers];
static int g_answerCount, g_nextAnswer, g_boxCount;
static long long g_delayUs;
static int g_readable;
static LARGE_INTEGER g_frequency, g_start;
static long long g_startSystemUs;  // the system time at g_start, for the processes' exit times
static HANDLE g_port;
static DWORD g_mainThread;

static long long SystemMicros(const FILETIME* time) {
    return (long long)(((unsigned long long)time->dwHighDateTime << 32 | time->dwLowDateTime) / 10);
}

// When the process ended, on the clock of Micros: its exit time as the system keeps it, which a
// notice read late on a loaded machine would put after what the process's end let others do (a
// child waiting for it showing its box, say); the notice's own time when that cannot be read.
static long long EndedAt(HANDLE process, long long noticeUs) {
    FILETIME created, ended, kernel, user;
    if (process == NULL || !GetProcessTimes(process, &created, &ended, &kernel, &user)) return noticeUs;
    long long endUs = SystemMicros(&ended) - g_startSystemUs;
    return endUs >= 0 && endUs < noticeUs ? endUs : noticeUs;
}

static long long Micros(void) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (now.QuadPart - g_start.QuadPart) * 1000000 / g_frequency.QuadPart;
}

// Window and process texts in quoted values: '\', '"', line feed, carriage return and tab as
// \\ \" \n \r \t, other control characters as \xNN, so that every line splits unambiguously.
static void Escape(const char* in, char* out, size_t outSize) {
    size_t n = 0;
    if (outSize == 0) return;
    for (; *in; in++) {
        char piece[8];
        unsigned char c = (unsigned char)*in;
        const char* named = c == '\\'   ? "\\\\"
                            : c == '"'  ? "\\\""
                            : c == '\n' ? "\\n"
                            : c == '\r' ? "\\r"
                            : c == '\t' ? "\\t"
                                        : NULL;
        if (named)
            snprintf(piece, sizeof piece, "%s", named);
        else if (c < 0x20 || c == 0x7f)
            snprintf(piece, sizeof piece, "\\x%02X", c);
        else
            snprintf(piece, sizeof piece, "%c", c);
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

// The parent's id, from the process's basic information (kernel32 has no call for it).
static DWORD ParentOf(HANDLE process) {
    struct BasicInformation {
        LONG exitStatus;
        PVOID peb;
        ULONG_PTR affinity;
        LONG priority;
        ULONG_PTR pid;
        ULONG_PTR parent;
    } info;
    typedef LONG(WINAPI * QueryFn)(HANDLE, int, PVOID, ULONG, PULONG);
    QueryFn query = (QueryFn)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess");
    if (process == NULL || query == NULL || query(process, 0, &info, sizeof info, NULL) != 0) return 0;
    return (DWORD)info.parent;
}

// Under Wine a process caught just after its start may not have its name yet: asked again later.
static void LearnExe(FollowedProc* p) {
    DWORD size = sizeof p->exe;
    if (p->exe[0] == 0 && p->handle != NULL && !QueryFullProcessImageNameA(p->handle, 0, p->exe, &size)) p->exe[0] = 0;
}

// "process 2 (C:\...\x.exe)" for the readable report.
static void Who(int index, char* out, size_t outSize) {
    const char* exe = g_procs[index].exe;
    const char* base = strrchr(exe, '\\');
    snprintf(out, outSize, "process %d (%s)", index + 1, index == 0 && base ? base + 1 : exe);
}

// Prints the process's line once its name is known; force prints it anyway (before its first
// window's line, or at the end). Called with g_lock held.
static void Announce(int index, int force) {
    FollowedProc* p = &g_procs[index];
    if (p->announced) return;
    LearnExe(p);
    if (p->exe[0] == 0 && !force) return;
    p->announced = 1;
    if (g_readable) return;
    char exeEsc[2 * MAX_PATH], line[kLineMax];
    Escape(p->exe, exeEsc, sizeof exeEsc);
    snprintf(line, sizeof line, "proc proc=%d pid=%lu parent=%lu exe=\"%s\" t=%lld", index + 1, (unsigned long)p->pid,
             (unsigned long)p->parent, exeEsc, p->foundUs);
    PrintLine(line);
}

static DWORD WINAPI ReadJobNotices(LPVOID) {
    for (;;) {
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = NULL;
        if (!GetQueuedCompletionStatus(g_port, &message, &key, &detail, INFINITE)) return 0;
        long long t = Micros();
        DWORD pid = (DWORD)(ULONG_PTR)detail;
        EnterCriticalSection(&g_lock);
        if (message == JOB_OBJECT_MSG_NEW_PROCESS && g_procCount < kMaxProcs && FindProc(pid) < 0) {
            FollowedProc* p = &g_procs[g_procCount++];
            memset(p, 0, sizeof *p);
            p->pid = pid;
            p->foundUs = t;
            p->handle = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
            if (p->handle == NULL) p->handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
            p->parent = g_procCount == 1 ? GetCurrentProcessId() : ParentOf(p->handle);
            LearnExe(p);
        } else if (message == JOB_OBJECT_MSG_EXIT_PROCESS || message == JOB_OBJECT_MSG_ABNORMAL_EXIT_PROCESS) {
            int index = FindProc(pid);
            if (index >= 0 && !g_procs[index].ended) {
                FollowedProc* p = &g_procs[index];
                p->ended = 1;
                p->endUs = EndedAt(p->handle, t);
                LearnExe(p);
                if (p->handle != NULL && GetExitCodeProcess(p->handle, &p->code)) p->codeKnown = 1;
            }
        } else if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) {
            InterlockedExchange(&g_allEnded, 1);
        }
        LeaveCriticalSection(&g_lock);
        PostThreadMessageA(g_mainThread, kWakeMessage, 0, 0);
    }
}

// Every top-level window created anywhere, with its time; whose it is is looked at later, since
// its process's notice may not have been read yet.
static void CALLBACK OnCreate(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    long long t = Micros();
    if (object != OBJID_WINDOW || child != CHILDID_SELF || g_windowCount >= kMaxWindows) return;
    if (GetAncestor(hwnd, GA_PARENT) != GetDesktopWindow()) return;
    SeenWindow* w = &g_windows[g_windowCount++];
    memset(w, 0, sizeof *w);
    w->hwnd = hwnd;
    w->createdUs = t;
    GetWindowThreadProcessId(hwnd, &w->pid);
}

struct BoxParts {
    HWND text;
    char buttons[kTextMax];
    size_t buttonsLen;
};

// Collects the text control (id 0xFFFF; compared in 16 bits because dialog templates store it
// either as a WORD or as a DWORD -1) and the visible buttons' labels without their '&'.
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
        if (w > 0) parts->buttonsLen = strlen(parts->buttons);
    }
    return TRUE;
}

// text as quoted lines "    | ..." for the readable report.
static void Indented(const char* text, char* out, size_t outSize) {
    size_t n = (size_t)snprintf(out, outSize, "    | ");
    for (; *text && n + 8 < outSize; text++) {
        if (*text == '\r') continue;
        if (*text == '\n')
            n += (size_t)snprintf(out + n, outSize - n, "\n    | ");
        else
            out[n++] = *text;
    }
    out[n < outSize ? n : outSize - 1] = 0;
}

// A window of a followed process that may be a message box: once it takes messages (it is up and
// in its own loop, its text set), reads it and, when it is a box, decides its answer. False while
// it does not take messages yet (a loaded machine can keep a box from its loop for seconds): it is
// looked at again later, rather than taken for a plain window.
static bool ReadBox(SeenWindow* w, int procIndex, BoxParts* parts) {
    DWORD_PTR ignored;
    if (!SendMessageTimeoutA(w->hwnd, WM_NULL, 0, 0, SMTO_NORMAL, kReadyWaitMs, &ignored) && IsWindow(w->hwnd))
        return false;
    long long ready = Micros();
    EnumChildWindows(w->hwnd, BoxChildProc, (LPARAM)parts);
    if (parts->text == NULL) return true;
    char caption[kTextMax], text[kTextMax];
    GetWindowTextA(w->hwnd, caption, sizeof caption);
    GetWindowTextA(parts->text, text, sizeof text);
    HWND owner = GetWindow(w->hwnd, GW_OWNER);
    w->isBox = 1;
    w->answer = g_nextAnswer < g_answerCount ? g_answers[g_nextAnswer++] : IDOK;
    w->answerAtUs = ready + g_delayUs;
    g_boxCount++;
    const char* answer = w->answer == IDOK ? "ok" : "cancel";
    if (g_readable) {
        char who[2 * MAX_PATH], captionLines[2 * kTextMax], textLines[2 * kTextMax];
        Who(procIndex, who, sizeof who);
        Indented(caption, captionLines, sizeof captionLines);
        Indented(text, textLines, sizeof textLines);
        snprintf(w->boxLine, sizeof w->boxLine, "\n  A box from %s:\n%s\n    | ----\n%s\n    | [%s]  -> answered %s",
                 who, captionLines, textLines, parts->buttons, w->answer == IDOK ? "OK" : "CANCEL");
        return true;
    }
    char captionEsc[2 * kTextMax], textEsc[2 * kTextMax], buttonsEsc[2 * kTextMax];
    Escape(caption, captionEsc, sizeof captionEsc);
    Escape(text, textEsc, sizeof textEsc);
    Escape(parts->buttons, buttonsEsc, sizeof buttonsEsc);
    // The time it was answered goes in at the end, once it is.
    snprintf(w->boxLine, sizeof w->boxLine,
             "box proc=%d pid=%lu caption=\"%s\" text=\"%s\" buttons=%s owner=%d owner_visible=%d answer=%s",
             procIndex + 1, (unsigned long)w->pid, captionEsc, textEsc, buttonsEsc, owner != NULL ? 1 : 0,
             owner != NULL && IsWindowVisible(owner) ? 1 : 0, answer);
    return true;
}

static void ReportVisible(SeenWindow* w, int procIndex) {
    char cls[256], title[kTextMax], line[kLineMax];
    GetClassNameA(w->hwnd, cls, sizeof cls);
    GetWindowTextA(w->hwnd, title, sizeof title);
    if (g_readable) {
        snprintf(line, sizeof line, "\n  A window was shown: %s \"%s\"", cls, title);
    } else {
        char clsEsc[512], titleEsc[2 * kTextMax];
        Escape(cls, clsEsc, sizeof clsEsc);
        Escape(title, titleEsc, sizeof titleEsc);
        snprintf(line, sizeof line, "visible proc=%d pid=%lu class=\"%s\" title=\"%s\" t=%lld", procIndex + 1,
                 (unsigned long)w->pid, clsEsc, titleEsc, Micros());
    }
    PrintLine(line);
}

// What a followed process's windows did since the last look: boxes read and, when due, answered;
// other windows reported once they are visible. Processes announced once their names are known.
static void LookAround(void) {
    EnterCriticalSection(&g_lock);
    for (int i = 0; i < g_procCount; i++) Announce(i, 0);
    LeaveCriticalSection(&g_lock);
    for (int i = 0; i < g_windowCount; i++) {
        SeenWindow* w = &g_windows[i];
        if (w->done) continue;
        if (!IsWindow(w->hwnd)) {
            w->done = 1;
            continue;
        }
        EnterCriticalSection(&g_lock);
        int procIndex = FindProc(w->pid);
        if (procIndex >= 0) Announce(procIndex, 1);
        LeaveCriticalSection(&g_lock);
        if (procIndex < 0) continue;
        if (!w->checked) {
            char cls[32];
            BoxParts parts;
            memset(&parts, 0, sizeof parts);
            // A dialog without the message-box text control (a progress dialog, say) is a plain
            // window, left alone.
            w->checked = !(GetClassNameA(w->hwnd, cls, sizeof cls) && strcmp(cls, "#32770") == 0) ||
                         ReadBox(w, procIndex, &parts);
            if (!w->checked) continue;
        }
        if (w->isBox) {
            if (Micros() < w->answerAtUs) continue;
            long long answered = Micros();
            PostMessageA(w->hwnd, WM_COMMAND, MAKEWPARAM(w->answer, BN_CLICKED), 0);
            char line[kLineMax + 64];
            if (g_readable)
                snprintf(line, sizeof line, "%s", w->boxLine);
            else
                snprintf(line, sizeof line, "%s answered=%lld t=%lld", w->boxLine, answered, w->createdUs);
            PrintLine(line);
            w->done = 1;
        } else if (IsWindowVisible(w->hwnd)) {
            ReportVisible(w, procIndex);
            w->done = 1;
        }
    }
    // Forget what is done, so that a recycled handle counts as a new window.
    int kept = 0;
    for (int i = 0; i < g_windowCount; i++)
        if (!g_windows[i].done) g_windows[kept++] = g_windows[i];
    g_windowCount = kept;
}

static void Usage(void) {
    fputs(
        "usage: boxdriver [--cwd DIR] [--timeout MS] [--delay MS] [--answer ok|cancel]... [--env NAME=VALUE]...\n"
        "                 [--application EXE] [--readable]\n"
        "                 (-- COMMANDLINE... | --command-file FILE)\n"
        "  --cwd DIR      current folder of the started process (a Windows path)\n"
        "  --timeout MS   time limit for all followed processes (default 20000)\n"
        "  --delay MS     how long each box stays up before it is answered (default 0)\n"
        "  --answer A     answer for the next box, in order; OK once they run out\n"
        "  --env N=V      sets N to V in the started process's environment (V may be any Unicode)\n"
        "  --command-file FILE  the command line is FILE's first line, as written (quotes included)\n"
        "  --application EXE    the program to start, given apart (CreateProcessW's first argument), so\n"
        "                 that the command line is kept as written even when its path is unquoted\n"
        "  --readable     the boxes, windows and exits as text for a person, not one line per event\n"
        "Everything after -- is passed to CreateProcessW as written.\n",
        stderr);
}

// Reads one argument the way the C run-time splits a command line; returns the raw position after
// it, or NULL when there is none or it is too long.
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

// The value after the option NAME on the Unicode command line (before "--"), into out; 0 when it is
// not there. Paths in any script are what some tests are about, and the ANSI line has '?' for them.
static int WideValueOf(const wchar_t* name, wchar_t* out, size_t outSize) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == NULL) return 0;
    int found = 0;
    for (int i = 1; i + 1 < argc && wcscmp(argv[i], L"--") != 0 && wcscmp(argv[i], L"--command-file") != 0; i++) {
        if (wcscmp(argv[i], name) != 0) continue;
        found = (size_t)swprintf(out, outSize, L"%ls", argv[i + 1]) < outSize;
        break;
    }
    LocalFree(argv);
    return found;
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

static int Fail(const char* what) {
    fprintf(stderr, "boxdriver: %s: error %lu\n", what, (unsigned long)GetLastError());
    return 2;
}

int main(void) {
    // Line feeds only, whatever the console layer would add.
    _setmode(_fileno(stdout), _O_BINARY);

    static wchar_t cwd[MAX_PATH];
    static wchar_t application[MAX_PATH];
    static char command[32768];
    static wchar_t wideCommand[32768];
    DWORD timeoutMs = kDefaultTimeoutMs, delayMs = 0;
    int haveCwd = 0, haveCommand = 0, haveApplication = 0;

    const char* rawLine = GetCommandLineA();
    const char* p = SkipProgramName(rawLine);
    size_t commandAt = 0;  // where the command starts in the raw line, when it is given there
    char arg[MAX_PATH];
    for (;;) {
        const char* next = NextArg(p, arg, sizeof arg);
        if (next == NULL) break;
        p = next;
        if (strcmp(arg, "--") == 0) {
            while (*p == ' ' || *p == '\t') p++;
            commandAt = (size_t)(p - rawLine);
            if (snprintf(command, sizeof command, "%s", p) >= (int)sizeof command) {
                fputs("boxdriver: command line too long\n", stderr);
                return 2;
            }
            haveCommand = command[0] != 0;
            break;
        }
        if (strcmp(arg, "--readable") == 0) {
            g_readable = 1;
            continue;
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
            haveCwd = WideValueOf(L"--cwd", cwd, MAX_PATH);
        } else if (strcmp(arg, "--application") == 0) {
            haveApplication = WideValueOf(L"--application", application, MAX_PATH);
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
            if (!ParseMs(value, strcmp(arg, "--timeout") == 0 ? &timeoutMs : &delayMs)) {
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
    // The command in its wide form: from the Unicode line, which in the single-byte code pages the
    // tests run under has one character for each of the ANSI line's; from a command file as written.
    if (commandAt != 0)
        swprintf(wideCommand, sizeof wideCommand / sizeof wideCommand[0], L"%ls", GetCommandLineW() + commandAt);
    else
        MultiByteToWideChar(CP_ACP, 0, command, -1, wideCommand, sizeof wideCommand / sizeof wideCommand[0]);
    if (!ApplyEnvironment()) {
        fputs("boxdriver: --env wants NAME=VALUE\n", stderr);
        return 2;
    }
    g_delayUs = (long long)delayMs * 1000;

    // Under Wine the first window of a desktop starts the desktop's own process; started from here,
    // before the clock runs and outside the job, it is neither timed nor waited for.
    GetDesktopWindow();
    InitializeCriticalSection(&g_lock);
    g_mainThread = GetCurrentThreadId();
    // The message queue has to exist before the first notice can be posted to it.
    MSG msg;
    PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, NULL, OnCreate, 0, 0,
                                         WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!hook) return Fail("SetWinEventHook");
    HANDLE job = CreateJobObjectA(NULL, NULL);
    g_port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, NULL, 0, 1);
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association;
    association.CompletionKey = job;
    association.CompletionPort = g_port;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    memset(&limits, 0, sizeof limits);
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !g_port ||
        !SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association, sizeof association) ||
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return Fail("job object");
    if (!CreateThread(NULL, 0, ReadJobNotices, NULL, 0, NULL)) return Fail("CreateThread");

    STARTUPINFOW si;
    PROCESS_INFORMATION pi;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    memset(&pi, 0, sizeof pi);
    QueryPerformanceFrequency(&g_frequency);
    QueryPerformanceCounter(&g_start);
    FILETIME startSystem;
    GetSystemTimeAsFileTime(&startSystem);
    g_startSystemUs = SystemMicros(&startSystem);
    // Suspended until it is in the job, so that nothing it starts escapes the notices.
    if (!CreateProcessW(haveApplication ? application : NULL, wideCommand, NULL, NULL, FALSE, CREATE_SUSPENDED, NULL,
                        haveCwd ? cwd : NULL, &si, &pi)) {
        fprintf(stderr, "boxdriver: cannot start [%s]: error %lu\n", command, (unsigned long)GetLastError());
        return 2;
    }
    if (!AssignProcessToJobObject(job, pi.hProcess)) {
        TerminateProcess(pi.hProcess, 1);
        return Fail("AssignProcessToJobObject");
    }
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    DWORD deadline = GetTickCount() + timeoutMs;
    int timedOut = 0;
    while (!g_allEnded) {
        DWORD left = deadline - GetTickCount();
        if ((LONG)left <= 0) {
            timedOut = 1;
            break;
        }
        MsgWaitForMultipleObjects(0, NULL, FALSE, left < (DWORD)kPollMs ? left : (DWORD)kPollMs, QS_ALLINPUT);
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        LookAround();
    }
    UnhookWinEvent(hook);

    EnterCriticalSection(&g_lock);
    if (timedOut) {
        for (int i = 0; i < g_procCount; i++) g_procs[i].killed = !g_procs[i].ended;
        TerminateJobObject(job, 1);
    }
    char line[kLineMax];
    for (int i = 0; i < g_procCount; i++) {
        FollowedProc* fp = &g_procs[i];
        Announce(i, 1);
        if (!fp->ended) {
            if (fp->handle != NULL) WaitForSingleObject(fp->handle, kKillWaitMs);
            fp->endUs = Micros();
            if (fp->handle != NULL && GetExitCodeProcess(fp->handle, &fp->code)) fp->codeKnown = 1;
        }
        char code[32];
        if (fp->codeKnown)
            snprintf(code, sizeof code, "%lu", (unsigned long)fp->code);
        else
            snprintf(code, sizeof code, "unknown");
        if (g_readable) {
            char who[2 * MAX_PATH];
            Who(i, who, sizeof who);
            snprintf(line, sizeof line, "  %s ended, exit code %s%s", who, code, fp->killed ? " (stopped)" : "");
        } else {
            snprintf(line, sizeof line, "exit proc=%d pid=%lu code=%s killed=%d t=%lld", i + 1, (unsigned long)fp->pid,
                     code, fp->killed, fp->endUs);
        }
        PrintLine(line);
    }
    if (g_readable)
        snprintf(line, sizeof line, "%s", timedOut ? "  (it did not end in time and was stopped)" : "");
    else
        snprintf(line, sizeof line, "done boxes=%d timeout=%d", g_boxCount, timedOut);
    if (line[0]) PrintLine(line);
    LeaveCriticalSection(&g_lock);
    return timedOut ? 1 : 0;
}

// watch: starts one command line inside a job object and times, from inside Win32, what the
// processes of that job do: each start and end from the job's completion-port notices, each
// message box from the window system's creation event, all on QueryPerformanceCounter. Answers every
// box (OK, or the answers given), and prints one line per event on stdout, times in microseconds
// since just before the process was created:
//
//   proc n=<k> pid=<n> exe="..." t=<us>
//   box n=<k> text="..." ready=<us> t=<us>   (t: created; ready: taking messages)
//   answer n=<k> button=<ok|cancel> t=<us>
//   exit n=<k> code=<n> t=<us>
//   done timeout=<0|1> t=<us>
//
// n is the process's place in the order the job saw them (1 is the one started). Quoted values
// escape '\', '"' and control characters. Nothing is polled: the main thread sleeps in its message
// wait until a window event or a job notice arrives.
//
// usage: watch [--cwd DIR] [--answers LIST] [--timeout MS] -- COMMAND LINE
//   LIST: comma-separated ok|cancel for the boxes in the order they appear; later boxes get OK.
//   The command line is taken verbatim from after " -- ".
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kMaxProcs = 32, kMaxBoxes = 32, kMaxAnswers = 16, kTextMax = 1024, kWakeMessage = WM_APP + 1 };

struct Proc {
    DWORD pid;
    HANDLE handle;
};

static Proc g_procs[kMaxProcs];
static int g_procCount;
static int g_answers[kMaxAnswers];
static int g_answerCount;
static LARGE_INTEGER g_frequency, g_start;
static HANDLE g_port;
static DWORD g_mainThread;
static volatile LONG g_allEnded;

static long long Micros(void) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (now.QuadPart - g_start.QuadPart) * 1000000 / g_frequency.QuadPart;
}

static void Escape(const char* in, char* out, size_t outSize) {
    size_t n = 0;
    for (; *in && n + 5 < outSize; in++) {
        unsigned char c = (unsigned char)*in;
        if (c == '\\' || c == '"') {
            out[n++] = '\\';
            out[n++] = (char)c;
        } else if (c < 0x20) {
            n += (size_t)snprintf(out + n, outSize - n, "\\x%02X", c);
        } else {
            out[n++] = (char)c;
        }
    }
    out[n] = '\0';
}

static int ProcIndex(DWORD pid) {
    for (int i = 0; i < g_procCount; i++)
        if (g_procs[i].pid == pid) return i;
    return -1;
}

// The job's notices, read on their own thread so that the window events are never held up; each is
// printed with its time when it arrives, and the main thread is woken only for the last end.
static DWORD WINAPI ReadJobNotices(LPVOID) {
    for (;;) {
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = NULL;
        if (!GetQueuedCompletionStatus(g_port, &message, &key, &detail, INFINITE)) return 0;
        long long t = Micros();
        DWORD pid = (DWORD)(ULONG_PTR)detail;
        if (message == JOB_OBJECT_MSG_NEW_PROCESS && g_procCount < kMaxProcs) {
            HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
            char exe[MAX_PATH] = "", quoted[2 * MAX_PATH];
            DWORD size = sizeof exe;
            if (handle) QueryFullProcessImageNameA(handle, 0, exe, &size);
            Escape(exe, quoted, sizeof quoted);
            g_procs[g_procCount].pid = pid;
            g_procs[g_procCount].handle = handle;
            g_procCount++;
            printf("proc n=%d pid=%lu exe=\"%s\" t=%lld\n", g_procCount, (unsigned long)pid, quoted, t);
        } else if (message == JOB_OBJECT_MSG_EXIT_PROCESS || message == JOB_OBJECT_MSG_ABNORMAL_EXIT_PROCESS) {
            int index = ProcIndex(pid);
            DWORD code = 0;
            if (index >= 0 && g_procs[index].handle) GetExitCodeProcess(g_procs[index].handle, &code);
            printf("exit n=%d code=%lu t=%lld\n", index + 1, (unsigned long)code, t);
        } else if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) {
            InterlockedExchange(&g_allEnded, 1);
            PostThreadMessageA(g_mainThread, kWakeMessage, 0, 0);
        }
        fflush(stdout);
    }
}

struct Box {
    HWND hwnd;
    DWORD pid;
    long long created;
};

static Box g_boxes[kMaxBoxes];
static int g_boxCount, g_boxesHandled;

// Wine 8 sends no show event for another process's windows, only their creation: a box's time is
// when its dialog window was created. Handled later in the main loop, not here, because answering
// sends messages, and the next event could arrive inside that send.
static void CALLBACK OnCreate(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    long long t = Micros();
    if (object != OBJID_WINDOW || child != CHILDID_SELF || g_boxCount >= kMaxBoxes) return;
    if (GetAncestor(hwnd, GA_PARENT) != GetDesktopWindow()) return;
    char className[32];
    if (!GetClassNameA(hwnd, className, sizeof className) || strcmp(className, "#32770") != 0) return;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (ProcIndex(pid) < 0) return;
    g_boxes[g_boxCount].hwnd = hwnd;
    g_boxes[g_boxCount].pid = pid;
    g_boxes[g_boxCount].created = t;
    g_boxCount++;
}

// A message sent to the box returns once its thread takes messages, that is once the box is up and
// in its own loop; then its text is there to read and an answer is taken.
static void AnswerBox(const Box* box, int index) {
    int answer = index < g_answerCount ? g_answers[index] : IDOK;
    DWORD_PTR ignored;
    SendMessageTimeoutA(box->hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
    long long ready = Micros();
    char text[kTextMax] = "", quoted[2 * kTextMax];
    GetDlgItemTextA(box->hwnd, 0xFFFF, text, sizeof text);
    Escape(text, quoted, sizeof quoted);
    int n = ProcIndex(box->pid) + 1;
    long long answered = Micros();
    PostMessageA(box->hwnd, WM_COMMAND, (WPARAM)answer, 0);
    printf("box n=%d text=\"%s\" ready=%lld t=%lld\n", n, quoted, ready, box->created);
    printf("answer n=%d button=%s t=%lld\n", n, answer == IDOK ? "ok" : "cancel", answered);
    fflush(stdout);
}

static int Usage(void) {
    fprintf(stderr, "usage: watch [--cwd DIR] [--answers ok|cancel,...] [--timeout MS] -- COMMAND LINE\n");
    return 2;
}

static bool ParseAnswers(const char* list) {
    while (*list) {
        if (g_answerCount >= kMaxAnswers) return false;
        if (strncmp(list, "ok", 2) == 0) {
            g_answers[g_answerCount++] = IDOK;
            list += 2;
        } else if (strncmp(list, "cancel", 6) == 0) {
            g_answers[g_answerCount++] = IDCANCEL;
            list += 6;
        } else {
            return false;
        }
        if (*list == ',') list++;
    }
    return true;
}

int main(int argc, char** argv) {
    const char* cwd = NULL;
    DWORD timeoutMs = 600000;
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
        if (strcmp(argv[i], "--cwd") == 0 && i + 1 < argc)
            cwd = argv[++i];
        else if (strcmp(argv[i], "--answers") == 0 && i + 1 < argc && ParseAnswers(argv[i + 1]))
            i++;
        else if (strcmp(argv[i], "--timeout") == 0 && i + 1 < argc)
            timeoutMs = (DWORD)strtoul(argv[++i], NULL, 10);
        else
            return Usage();
    }
    const char* commandStart = strstr(GetCommandLineA(), " -- ");
    if (i >= argc - 1 || !commandStart) return Usage();
    static char commandLine[32768];
    snprintf(commandLine, sizeof commandLine, "%s", commandStart + 4);

    // Under Wine the first window of a desktop starts the desktop's own process; started from here,
    // before the clock runs and outside the job, it is neither timed nor waited for.
    GetDesktopWindow();
    g_mainThread = GetCurrentThreadId();
    // The message queue has to exist before the first notice can be posted to it.
    MSG msg;
    PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, NULL, OnCreate, 0, 0,
                                         WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!hook) {
        fprintf(stderr, "watch: SetWinEventHook failed: %lu\n", GetLastError());
        return 2;
    }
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
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        fprintf(stderr, "watch: job object: %lu\n", GetLastError());
        return 2;
    }
    HANDLE reader = CreateThread(NULL, 0, ReadJobNotices, NULL, 0, NULL);

    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    QueryPerformanceFrequency(&g_frequency);
    QueryPerformanceCounter(&g_start);
    // Suspended until it is in the job, so that nothing it starts escapes the notices.
    if (!reader ||
        !CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, CREATE_SUSPENDED, NULL, cwd, &startup, &process)) {
        fprintf(stderr, "watch: cannot start %s: %lu\n", commandLine, GetLastError());
        return 2;
    }
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        fprintf(stderr, "watch: AssignProcessToJobObject: %lu\n", GetLastError());
        TerminateProcess(process.hProcess, 1);
        return 2;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    DWORD deadline = GetTickCount() + timeoutMs;
    int timedOut = 0;
    while (!g_allEnded) {
        DWORD left = deadline - GetTickCount();
        if ((LONG)left <= 0) {
            timedOut = 1;
            break;
        }
        if (MsgWaitForMultipleObjects(0, NULL, FALSE, left, QS_ALLINPUT) == WAIT_TIMEOUT) continue;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        while (g_boxesHandled < g_boxCount) {
            AnswerBox(&g_boxes[g_boxesHandled], g_boxesHandled);
            g_boxesHandled++;
        }
    }
    if (timedOut) TerminateJobObject(job, 1);
    long long t = Micros();
    UnhookWinEvent(hook);
    // The reader may still be printing an end it received; let it finish that line.
    Sleep(timedOut ? 200 : 0);
    printf("done timeout=%d t=%lld\n", timedOut, t);
    fflush(stdout);
    return timedOut;
}

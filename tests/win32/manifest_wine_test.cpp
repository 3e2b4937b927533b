// What Wine does with each declaration of the uninstaller's manifest (res/uninstall.manifest),
// row by row beside what Windows does. The simulation has no loader, so these facts are Wine's
// only. Three builds of this program take part: this one without a manifest, manifest_probe.exe
// with the uninstaller's manifest and manifest_probe_broken.exe with that manifest cut short (not
// well-formed XML); CMake puts them side by side.
//
//   manifest_wine_test UNINSTALLER.exe   the rows (CTest, under Wine); each "ok" or "not ok"
//   PROBE report                         (internal) this process's facts, one "key=value" a line
//   PROBE start PROGRAM                  (internal) starts "PROGRAM report" with CreateProcess and
//                                        passes its lines on after "start=..."
//
// Wine does not refuse a program whose manifest it cannot use (Windows does), so a passing run of
// the uninstaller under Wine proves nothing of its manifest: the first row therefore makes an
// activation context from the uninstaller itself and reads each declaration back.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kBoxCaption[] = "manifest probe";
const char kProbe[] = "manifest_probe.exe";
const char kProbeBroken[] = "manifest_probe_broken.exe";
const char kWithout[] = "manifest_wine_test.exe";
const WCHAR kSettings2005[] = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
// Where the common controls of version 6 live, on Windows and in Wine's prefixes alike.
const char kControls6[] = "\\winsxs\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6.";

std::string Num(unsigned long value) {
    return std::to_string(value);
}

std::string Lower(std::string text) {
    CharLowerBuffA(&text[0], (DWORD)text.size());
    return text;
}

// --- The probe: what this process was given ---------------------------------------------------

std::string TokenKind() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "unknown";
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size;
    BOOL ok = GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size);
    CloseHandle(token);
    if (!ok) return "unknown";
    return type == TokenElevationTypeFull ? "full" : type == TokenElevationTypeLimited ? "limited" : "default";
}

// The declarations of an activation context (NULL: the process's own), as Windows read them.
std::string ContextFacts(HANDLE context) {
    DWORD flags = context ? 0 : QUERY_ACTCTX_FLAG_NO_ADDREF;
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level = {};
    SIZE_T size = 0;
    std::string out = "run level ";
    out += QueryActCtxW(flags, context, NULL, RunlevelInformationInActivationContext, &level, sizeof level, &size)
               ? Num(level.RunLevel)
               : "? (" + Num(GetLastError()) + ")";
    DWORD compatibility[64] = {};  // an element count, then the elements
    out += "; systems ";
    out += QueryActCtxW(flags, context, NULL, CompatibilityInformationInActivationContext, compatibility,
                        sizeof compatibility, &size)
               ? Num(compatibility[0])
               : "? (" + Num(GetLastError()) + ")";
    WCHAR setting[32] = L"";
    char narrow[32] = "";
    // Windows 7's, and not in the toolchain's headers for this target: looked up.
    typedef BOOL(WINAPI * QuerySettings)(DWORD, HANDLE, LPCWSTR, LPCWSTR, LPWSTR, SIZE_T, SIZE_T*);
    QuerySettings query =
        (QuerySettings)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryActCtxSettingsW");
    if (query && query(0, context, kSettings2005, L"dpiAware", setting, 32, &size))
        WideCharToMultiByte(CP_ACP, 0, setting, -1, narrow, sizeof narrow, NULL, NULL);
    else
        strcpy(narrow, "(none)");
    out += std::string("; dpiAware ") + narrow;
    return out;
}

std::string VersionSeen() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&version)) return "?";
#pragma GCC diagnostic pop
    return Num(version.dwMajorVersion) + "." + Num(version.dwMinorVersion);
}

// IsProcessDPIAware (Vista) and GetProcessDpiAwareness (8.1: 0 unaware, 1 system, 2 per monitor),
// looked up at run time.
std::string DpiSeen() {
    typedef BOOL(WINAPI * IsAware)();
    typedef HRESULT(WINAPI * GetAwareness)(HANDLE, int*);
    IsAware is_aware = (IsAware)(void*)GetProcAddress(GetModuleHandleA("user32.dll"), "IsProcessDPIAware");
    HMODULE shcore = LoadLibraryA("shcore.dll");
    GetAwareness get = shcore ? (GetAwareness)(void*)GetProcAddress(shcore, "GetProcessDpiAwareness") : nullptr;
    int awareness = -1;
    std::string out = "aware ";
    out += is_aware ? Num(is_aware() ? 1 : 0) : "(none)";
    out += ", awareness ";
    out += get && SUCCEEDED(get(NULL, &awareness)) ? Num(awareness) : "(none)";
    return out;
}

// Which common controls the process has once a message box is up: the box is found, looked at
// and answered from a second thread.
std::string g_controls = "no box";
DWORD WINAPI AnswerBox(LPVOID) {
    // Up to a minute: a loaded machine can take seconds to show the first box of a process, and a
    // box left unanswered would hold the row until CTest's time-out.
    for (int i = 0; i < 2400; i++) {
        HWND box = FindWindowA("#32770", kBoxCaption);
        if (box) {
            HMODULE controls = GetModuleHandleA("comctl32.dll");
            char path[MAX_PATH] = "";
            if (controls) GetModuleFileNameA(controls, path, MAX_PATH);
            g_controls = !controls                                           ? "none loaded"
                         : Lower(path).find(kControls6) != std::string::npos ? "version 6"
                                                                             : std::string("other: ") + path;
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        Sleep(25);
    }
    return 0;
}
std::string ControlsSeen() {
    HANDLE answer = CreateThread(NULL, 0, AnswerBox, NULL, 0, NULL);
    MessageBoxA(NULL, "probe", kBoxCaption, MB_OK);
    WaitForSingleObject(answer, 15000);
    CloseHandle(answer);
    return g_controls;
}

int Report() {
    printf("token=%s\n", TokenKind().c_str());
    printf("context=%s\n", ContextFacts(NULL).c_str());
    printf("version=%s\n", VersionSeen().c_str());
    printf("dpi=%s\n", DpiSeen().c_str());
    printf("controls=%s\n", ControlsSeen().c_str());
    return 0;
}

// Runs command with the given token (NULL: this process's) and its standard output into a pipe;
// returns what it wrote, or "start=error N" when it did not start.
std::string Run(const std::string& command, HANDLE token) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE read, write;
    if (!CreatePipe(&read, &write, &inherit, 0)) return "start=error pipe " + Num(GetLastError());
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    BOOL started =
        token ? CreateProcessAsUserA(token, NULL, line.data(), NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)
              : CreateProcessA(NULL, line.data(), NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process);
    DWORD error = GetLastError();
    CloseHandle(write);
    std::string out;
    if (started) {
        char chunk[512];
        DWORD got;
        while (ReadFile(read, chunk, sizeof chunk, &got, NULL) && got) out.append(chunk, got);
        WaitForSingleObject(process.hProcess, 30000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        out = "start=error " + Num(error) + "\n";
    }
    CloseHandle(read);
    return out;
}

int Start(const char* program) {
    fflush(stdout);
    std::string out = Run(std::string("\"") + program + "\" report", NULL);
    if (out.compare(0, 6, "start=") != 0) out = "start=ok\n" + out;
    fputs(out.c_str(), stdout);
    return 0;
}

// --- The rows -----------------------------------------------------------------------------------

std::string g_folder;       // this program's folder, with a trailing backslash
std::string g_uninstaller;  // the built UninstallFree.exe, as Windows names it

// The value of key in a report ("key=value" lines); "(none)" when it has none.
std::string Value(const std::string& report, const std::string& key) {
    size_t at = ("\n" + report).find("\n" + key + "=");
    if (at == std::string::npos) return "(none)";
    size_t end = report.find_first_of("\r\n", at + key.size() + 1);
    return report.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
}
std::string Probe(const char* program) {
    return Run("\"" + g_folder + program + "\" report", NULL);
}
// What a start of program with CreateProcess by a limited caller gave: the caller runs with the
// linked (limited) token of this process's elevated one.
std::string StartedByLimited(const char* program) {
    HANDLE token, linked_primary = NULL;
    TOKEN_LINKED_TOKEN linked = {};
    DWORD size;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return "no token";
    BOOL ok = GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size);
    CloseHandle(token);
    if (!ok) return "no linked token (" + Num(GetLastError()) + ")";
    ok = DuplicateTokenEx(linked.LinkedToken, MAXIMUM_ALLOWED, NULL, SecurityImpersonation, TokenPrimary,
                          &linked_primary);
    CloseHandle(linked.LinkedToken);
    if (!ok) return "no primary token (" + Num(GetLastError()) + ")";
    std::string out = Run("\"" + g_folder + kWithout + "\" start \"" + g_folder + program + "\"", linked_primary);
    CloseHandle(linked_primary);
    std::string start = Value(out, "start");
    if (Value(out, "token") == "(none)" && start.compare(0, 6, "error ") != 0) return "caller: " + out;
    return start == "ok" ? "started, token " + Value(out, "token") : "refused, " + start.substr(6);
}

std::string UninstallerContext() {
    std::vector<WCHAR> source(g_uninstaller.size() + 1);
    MultiByteToWideChar(CP_ACP, 0, g_uninstaller.c_str(), -1, source.data(), (int)source.size());
    ACTCTXW request = {};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = source.data();
    request.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE context = CreateActCtxW(&request);
    if (context == INVALID_HANDLE_VALUE) return "no context (" + Num(GetLastError()) + ")";
    std::string out = ContextFacts(context);
    // Assemblies: the program's own and each dependency it resolved. The record is followed by
    // the paths it names.
    ACTIVATION_CONTEXT_DETAILED_INFORMATION detail[16] = {};
    SIZE_T size = 0;
    out += "; assemblies ";
    out += QueryActCtxW(0, context, NULL, ActivationContextDetailedInformation, detail, sizeof detail, &size)
               ? Num(detail[0].ulAssemblyCount)
               : "? (" + Num(GetLastError()) + ")";
    ReleaseActCtx(context);
    return out;
}

std::string ElevatedCaller() {
    return "caller " + TokenKind() + ", child " + Value(Probe(kProbe), "token");
}
std::string LimitedCaller() {
    return "without a manifest " + StartedByLimited(kWithout) + "; with it " + StartedByLimited(kProbe);
}
// Wine answers as the Windows version its registry names for a program; the probes are told
// Windows 10, which gives an unmanifested program 6.2.
std::string VersionOnWindows10() {
    const char* names[] = {kProbe, kWithout};
    for (const char* name : names) {
        HKEY key;
        std::string path = std::string("Software\\Wine\\AppDefaults\\") + name;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL)) return "?";
        RegSetValueExA(key, "Version", 0, REG_SZ, (const BYTE*)"win10", 6);
        RegCloseKey(key);
    }
    std::string out =
        "with the manifest " + Value(Probe(kProbe), "version") + "; without " + Value(Probe(kWithout), "version");
    for (const char* name : names)
        RegDeleteKeyA(HKEY_CURRENT_USER, (std::string("Software\\Wine\\AppDefaults\\") + name).c_str());
    return out;
}
std::string DpiAwareness() {
    return "with the manifest " + Value(Probe(kProbe), "dpi") + "; without " + Value(Probe(kWithout), "dpi");
}
std::string Controls() {
    return "with the manifest " + Value(Probe(kProbe), "controls") + "; without " + Value(Probe(kWithout), "controls");
}
std::string BrokenManifest() {
    std::string out = Probe(kProbeBroken);
    if (Value(out, "token") == "(none)") return "refused: " + out;
    return "started; " + Value(out, "context") + "; controls " + Value(out, "controls");
}

struct Row {
    const char* name;
    std::string (*observe)();
    const char* windows;  // what Windows does
    const char* wine;     // what Wine 8 does instead; nullptr when it does the same
    const char* why;
};

const Row kRows[] = {
    // requireAdministrator is 3 (ACTCTX_RUN_LEVEL_REQUIRE_ADMIN); five systems, Vista to 10/11;
    // the program's own assembly and the common controls 6.0.
    {"the uninstaller's manifest, read back from its file", UninstallerContext,
     "run level 3; systems 5; dpiAware true; assemblies 2", nullptr, nullptr},
    // The launcher is elevated, and so is the temporary copy it starts: CreateProcess gives the
    // child the caller's token, and an elevated caller needs no prompt.
    {"requireAdministrator: started by an elevated caller", ElevatedCaller, "caller full, child full", nullptr,
     nullptr},
    // Windows refuses the start (ERROR_ELEVATION_REQUIRED); the caller has to go through
    // ShellExecute, which asks for the elevation.
    {"requireAdministrator: started by a limited caller with CreateProcess", LimitedCaller,
     "without a manifest started, token limited; with it refused, 740",
     "without a manifest started, token limited; with it started, token limited",
     "Wine reads the execution level but neither elevates nor refuses a program for it"},
    // The supported systems decide which version GetVersionEx tells (Windows 8.1 and later tell a
    // program that names neither 8.1 nor 10 that they are 8). Wine has no compatibility assistant,
    // so what the systems say to it (no question after the program ends) cannot be seen there.
    {"supported systems: the version told on Windows 10", VersionOnWindows10, "with the manifest 10.0; without 6.2",
     nullptr, nullptr},
    // On Windows an unaware program's boxes are drawn at 96 DPI and stretched. Wine 8 draws every
    // program at the screen's DPI (seen with LogPixels 144: the same box, 336x144, with and
    // without the manifest).
    {"dpiAware: the process's DPI awareness", DpiAwareness,
     "with the manifest aware 1, awareness 1; without aware 0, awareness 0",
     "with the manifest aware 1, awareness 2; without aware 1, awareness 2",
     "Wine 8 makes every process per-monitor aware; the declaration changes nothing"},
    // A box brings in comctl32 through its buttons' classes, version 6 when the context asks.
    {"common controls 6.0: the library once a box is up", Controls, "with the manifest version 6; without none loaded",
     nullptr, nullptr},
    // Windows refuses to start it (ERROR_SXS_CANT_GEN_ACTCTX, 14001: "side-by-side configuration
    // is incorrect").
    {"a manifest that is not well-formed", BrokenManifest, "refused: start=error 14001",
     "started; run level 0; systems 0; dpiAware (none); controls none loaded",
     "Wine starts the program as if it had no manifest"},
};

int RunRows(const char* uninstaller) {
    char self[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    g_folder.assign(self, strrchr(self, '\\') + 1);
    // CTest names it by its Unix path; Wine's drive Z: is the Unix root.
    g_uninstaller = uninstaller;
    if (g_uninstaller[0] == '/') {
        for (char& c : g_uninstaller)
            if (c == '/') c = '\\';
        g_uninstaller = "Z:" + g_uninstaller;
    }
    int passed = 0, failed = 0;
    for (const Row& row : kRows) {
        std::string seen = row.observe();
        const char* expected = row.wine ? row.wine : row.windows;
        std::string line = std::string("fact: ") + row.name + ": " + seen;
        if (seen != expected) line += "\n#   expected " + std::string(expected);
        if (row.wine) line += "\n#   (Windows: " + std::string(row.windows) + "; " + row.why + ")";
        printf("%s - %s\n", seen == expected ? "ok" : "not ok", line.c_str());
        fflush(stdout);
        ++(seen == expected ? passed : failed);
    }
    printf("manifest facts: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "report") == 0) return Report();
    if (argc == 3 && strcmp(argv[1], "start") == 0) return Start(argv[2]);
    if (argc == 2) return RunRows(argv[1]);
    fprintf(stderr, "usage: manifest_wine_test UNINSTALLER.exe\n");
    return 2;
}

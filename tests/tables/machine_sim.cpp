// The machine layer on the host: the simulation's test controls lay out and read back.
#include <cstdio>

#include "platform/sim/sim.h"
#include "platform/sim/sim_process.h"
#include "tests/tables/machine.h"
#include "tests/tables/wide.h"

namespace machine {

namespace {
const char kScratch[] = "C:\\Tables";
const char kRunner[] = "C:\\Tables-bin\\runner.exe";
}  // namespace

bool OnWine() {
    return false;
}

bool Fresh(std::string*) {
    sim::Reset();
    sim::AddFolder(kScratch);
    sim::AddFile(kRunner, "MZ runner");
    return true;
}

void RemoveOnFresh(const std::string&) {}
void RemoveKeyOnFresh(HKEY, const std::string&) {}

std::string ProgramsFolder() {
    return sim::kProgramsFolder;
}
std::string ProgramFilesFolder() {
    return sim::kProgramFilesFolder;
}
std::string DesktopFolder() {
    return sim::kDesktopFolder;
}
std::string Scratch() {
    return kScratch;
}
// Every row has a machine of its own here.
void NameScratch(const std::string&) {}

bool MakeFolder(const std::string& path) {
    sim::AddFolder(path);
    return true;
}
bool MakeFile(const std::string& path) {
    sim::AddFile(path, path);
    return true;
}
// As a program sees it, as under Wine: a dangling link is not there for GetFileAttributesW.
bool Exists(const std::string& path) {
    return GetFileAttributesW(Literal(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MakeKey(HKEY root, const std::string& key, const std::string& value, DWORD type) {
    if (value.empty())
        sim::AddKey(root, key);
    else if (type == REG_DWORD)
        sim::SetDwordValue(root, key, value, 1);
    else
        sim::SetValue(root, key, value, value);
    return true;
}
// The simulation reads back keys only. The product deletes whole keys, never single values, so a
// value is there exactly when its key is.
bool KeyThere(HKEY root, const std::string& key, const std::string&) {
    return sim::KeyExists(root, key);
}

bool MakeKeyLink(HKEY root, const std::string& key, HKEY targetRoot, const std::string& target) {
    sim::AddKeyLink(root, key, targetRoot, target);
    return sim::KeyExists(root, key);
}

int Hold(const std::string& path, bool shareDelete) {
    if (!sim::Exists(path)) return 0;
    return sim::HoldOpen(path, shareDelete);
}
void Release(int token) {
    sim::Release(token);
}

// The simulation's processes end at once: nothing to wait for.
void Pause(DWORD) {}

std::string RunnerPath() {
    return kRunner;
}

// A started process of the simulation does nothing until it is run, so what the idle wait on it
// reports is told: a child that dispatches its messages becomes idle, an idle one never does.
bool Start(const std::string& program, const std::string& folder, ChildMode mode, Child* child, bool suspended) {
    sim::SetInputIdleResult(mode == ChildMode::Pump ? 0 : WAIT_TIMEOUT);
    char line[1024];
    snprintf(line, sizeof line, "\"%s\"", program.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(NULL, line, NULL, NULL, FALSE, suspended ? CREATE_SUSPENDED : 0, NULL, folder.c_str(), &startup,
                        &process))
        return false;
    if (suspended)
        child->thread = process.hThread;
    else
        CloseHandle(process.hThread);
    child->process = process.hProcess;
    child->token = (int)process.dwProcessId;
    return true;
}
void End(Child* child) {
    if (child->token) sim::EndProcess(child->token);
    if (child->process) CloseHandle(child->process);
    if (child->thread) CloseHandle(child->thread);
    *child = Child();
}

void Finish(Child* child) {
    if (child->token) sim::EndProcess(child->token);
    child->token = 0;
}

bool MakeFolderLink(const std::string& link, const std::string& target) {
    sim::AddFolderLink(link, target);
    return true;
}
bool MakeFileLink(const std::string& link, const std::string& target) {
    sim::AddFileLink(link, target);
    return true;
}

}  // namespace machine

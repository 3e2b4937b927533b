// The tests' control of the simulated files and folders.
#include <algorithm>
#include <cstdint>

#include "platform/sim/areas/files.h"
#include "platform/sim/sim.h"

namespace sim {

using namespace detail;

const char* const kProgramsFolder = kStandardProgramsFolder;
const char* const kProgramFilesFolder = kStandardProgramFilesFolder;
const char* const kDesktopFolder = kStandardDesktopFolder;
const char* const kTempFolder = kStandardTempFolder;

void AddFolder(const std::string& path) {
    MakeFolder(path);
}

void AddFile(const std::string& path, const std::string& content) {
    MakeFile(path, content);
}

void AddFolderLink(const std::string& path, const std::string& target) {
    MakeLink(path, target, true);
}
void AddFileLink(const std::string& path, const std::string& target) {
    MakeLink(path, target, false);
}
bool IsLink(const std::string& path) {
    Node* node = FindNode(Resolve(path));
    return node && node->link;
}
void SetLinkRules(LinkRules rules) {
    Files().wineLinks = rules == LinkRules::Wine;
}

void SetAttributes(const std::string& path, DWORD attributes) {
    Node* node = FindNode(Resolve(path));
    if (!node) NotSimulated("SetAttributes on " + path + ", which is not there");
    node->attributes = attributes & ~(DWORD)(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
}
bool Exists(const std::string& path) {
    return FindNode(Resolve(path)) != nullptr;
}
bool IsFolder(const std::string& path) {
    Node* node = FindNode(Resolve(path));
    return node && node->folder;
}
std::string FileContent(const std::string& path) {
    Node* node = FindNode(Resolve(path));
    if (node && node->link && !node->folder) node = FindNode(node->target);
    return node ? node->content : std::string();
}

std::vector<std::string> Tree(const std::string& below) {
    std::string folder = Resolve(below);
    std::vector<std::string> out;
    for (auto& [key, node] : Nodes())
        if (IsBelow(node.path, folder)) out.push_back(node.path);
    std::sort(out.begin(), out.end(), LessNoCase);
    return out;
}

int HoldOpen(const std::string& path, bool shareDelete) {
    Object hold;
    hold.kind = Kind::Hold;
    hold.owner = 0;
    hold.path = Resolve(path);
    Node* node = FindNode(hold.path);
    hold.fileId = node ? node->id : 0;
    hold.access = GENERIC_READ;
    hold.share = FILE_SHARE_READ | (shareDelete ? FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0);
    return (int)(uintptr_t)AddHandle(hold);
}

void Release(int token) {
    Object* object = FindHandle((HANDLE)(uintptr_t)token);
    if (!object || object->kind != Kind::Hold) return;
    std::string path = object->path;
    DropHandle((HANDLE)(uintptr_t)token);
    Collect(path);
}

DWORD Rename(const std::string& from, const std::string& to) {
    return MoveEntry(from, to);
}
void SetRenameRules(RenameRules rules) {
    Files().wineRenames = rules == RenameRules::Wine;
}
DWORD AddHardLink(const std::string& link, const std::string& existing) {
    return LinkEntry(link, existing);
}
DWORD Overwrite(const std::string& path, const std::string& content) {
    Node* node = FindNode(Resolve(path));
    if (!node || node->folder) return ERROR_FILE_NOT_FOUND;
    if (DWORD conflict = ShareConflict(node->id, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        return conflict;
    node->content = content;
    SyncLinks(*node);
    return 0;
}
DWORD Delete(const std::string& path) {
    std::string full = Resolve(path);
    Node* node = FindNode(full);
    if (!node || node->folder) return ERROR_FILE_NOT_FOUND;
    if (DWORD blocker = DeleteBlocker(full)) return blocker;
    RemoveNode(full);
    return 0;
}
unsigned FileId(const std::string& path) {
    Node* node = FindNode(Resolve(path));
    return node ? node->id : 0;
}

void BeforeCall(const std::string& op, int nth, std::function<void()> body) {
    RequireOperation(op);
    AddHook(op, nth, std::move(body));
}

void SetSearchOrder(SearchOrder order) {
    Files().reversedSearch = order == SearchOrder::Reversed;
}

void SetTempFolder(const std::string& path, bool make) {
    Files().tempFolder = path;
    if (make) MakeFolder(path);
}

}  // namespace sim

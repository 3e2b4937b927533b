// Simulated Windows: files, folders, links, sharing, searches and the temporary folder.
#include "platform/sim/areas/files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace sim::detail {

namespace {
std::map<std::string, Node> g_nodes;
FileSettings g_settings;
// Links followed in one path before it counts as a loop of links.
const int kMaxLinkHops = 32;
// The serial number every file of drive C: reports.
const DWORD kVolumeSerial = 0x5EED0C0D;

unsigned g_nextId = 1;

Node NewNode(const std::string& path, bool folder, const std::string& content = "") {
    Node node;
    node.id = g_nextId++;
    node.path = path;
    node.folder = folder;
    node.content = content;
    return node;
}

// Windows' matching for the patterns our code and tests use: "*" and "*.*" match every name,
// "*." only names without an extension, a name without wildcards itself without regard to case.
// Other wildcard patterns are not simulated.
bool Matches(const std::string& pattern, const std::string& name) {
    if (pattern == "*" || pattern == "*.*") return true;
    if (pattern == "*.") return name == "." || name == ".." || name.find('.') == std::string::npos;
    if (pattern.find_first_of("*?") != std::string::npos) {
        std::fprintf(stderr, "sim: the search pattern %s is not simulated\n", pattern.c_str());
        std::abort();
    }
    return Upper(pattern) == Upper(name);
}

// Replaces the first folder link on the way to the last part by its target; false when there is none.
bool FollowFirstLink(std::string* path) {
    // Upper-cased once, the way the nodes are keyed: deep paths have many parts.
    const std::string upper = Upper(*path);
    for (size_t at = path->find('\\'); at != std::string::npos;) {
        size_t next = path->find('\\', at + 1);
        if (next == std::string::npos) break;
        auto it = g_nodes.find(upper.substr(0, next));
        Node* node = it == g_nodes.end() ? nullptr : &it->second;
        if (node && node->link && node->folder) {
            *path = node->target + path->substr(next);
            return true;
        }
        at = next;
    }
    return false;
}
}  // namespace

FileSettings& Files() {
    return g_settings;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    return Upper(a) < Upper(b);
}

bool IsBelow(const std::string& path, const std::string& folder) {
    std::string p = Upper(path), f = Upper(folder);
    return p.size() > f.size() && p.compare(0, f.size(), f) == 0 && p[f.size()] == '\\';
}

void MakeFolder(const std::string& path) {
    std::string full = Resolve(path);
    if (FindNode(full)) return;
    std::string parent = ParentOf(full);
    if (parent.size() > 2) MakeFolder(parent);  // a drive root is always there
    g_nodes[Upper(full)] = NewNode(full, true);
}

void MakeFile(const std::string& path, const std::string& content) {
    std::string full = Resolve(path);
    MakeFolder(ParentOf(full));
    g_nodes[Upper(full)] = NewNode(full, false, content);
}

void MakeLink(const std::string& path, const std::string& target, bool folder) {
    std::string full = Resolve(path);
    MakeFolder(ParentOf(full));
    Node link = NewNode(full, folder);
    link.link = true;
    link.target = Resolve(target);
    g_nodes[Upper(full)] = link;
}

bool IsInvalidName(const std::string& path) {
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '*' || c == '?' || c == '<' || c == '>' || c == '|' || c == '"' || (c == ':' && i != 1)) return true;
    }
    return false;
}

std::string ContentsOf(const std::string& fullPath) {
    std::string path = fullPath;
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        Node* node = FindNode(path);
        if (!node || !node->link || !node->folder) break;
        path = node->target;
    }
    return path;
}

Node* ChainEnd(const Node& link, bool* loop) {
    *loop = false;
    const Node* at = &link;
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        Node* target = FindNode(at->target);
        if (!target) return nullptr;
        if (!target->link) return target;
        at = target;
    }
    *loop = true;
    return nullptr;
}

DWORD AttributesOf(const Node& node) {
    const DWORD extra = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (node.link && node.folder) return FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (node.link && g_settings.wineLinks) {
        bool loop;
        Node* end = ChainEnd(node, &loop);
        return end ? AttributesOf(*end) : (DWORD)FILE_ATTRIBUTE_ARCHIVE;
    }
    if (node.link) return FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT | (node.attributes & extra);
    if (node.folder) return FILE_ATTRIBUTE_DIRECTORY | (node.attributes & extra);
    return node.attributes ? node.attributes : (DWORD)FILE_ATTRIBUTE_NORMAL;
}

Node* Reached(Node* node) {
    if (!node || !node->link || node->folder || !g_settings.wineLinks) return node;
    bool loop;
    return ChainEnd(*node, &loop);
}

std::map<std::string, Node>& Nodes() {
    return g_nodes;
}

namespace {
const char kLiteralPrefix[] = "\\\\?\\";
const char kDevicePrefix[] = "\\\\.\\";

// The device a name stands for outside the "\\?\" form ("" for none): the name up to any
// extension, blanks after it ignored.
std::string DeviceName(const std::string& name) {
    std::string base = Upper(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : kDevices)
        if (base == device) return base;
    if (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0) return "";
    // The number: a digit 1 to 9, or one of the superscript digits, which Windows counts as digits
    // there too (UTF-8 here).
    std::string number = base.substr(3);
    if (number.size() == 1 && number[0] >= '1' && number[0] <= '9') return base;
    for (const char* superscript : {"\u00B9", "\u00B2", "\u00B3"})
        if (number == superscript) return base;
    return "";
}
}  // namespace

bool IsRewrittenName(const std::string& name) {
    return (!name.empty() && name != "." && name != ".." && (name.back() == '.' || name.back() == ' ')) ||
           !DeviceName(name).empty();
}

std::string DeviceOf(const std::string& fullPath) {
    return fullPath.compare(0, 4, kDevicePrefix) == 0 ? fullPath.substr(4) : "";
}

std::string ApiPath(const std::string& path) {
    if (path.compare(0, 4, kLiteralPrefix) == 0) return Resolve(path.substr(4), true);
    std::string full = Resolve(path);
    std::string name = NameOf(full);
    std::string device = DeviceName(name);
    if (!device.empty()) return kDevicePrefix + device;
    size_t keep = name.find_last_not_of(". ");
    if (name != "." && name != ".." && keep != std::string::npos && keep + 1 < name.size())
        full.resize(full.size() - (name.size() - keep - 1));
    return full;
}

std::string ApiPath(LPCWSTR path) {
    return ApiPath(FromWide(path));
}

std::string Resolve(const std::string& raw, bool literal) {
    std::string path = raw;
    if (!literal) std::replace(path.begin(), path.end(), '/', '\\');
    if (path.size() >= 2 && path[1] == ':') {
        // "C:" and "C:x" name the current folder of drive C and what is in it, not its root.
        const std::string& current = Current().currentFolder;
        if (path.size() == 2 || path[2] != '\\')
            path = (Upper(current.substr(0, 2)) == Upper(path.substr(0, 2)) ? current : path.substr(0, 2)) + "\\" +
                   path.substr(2);
    } else if (!path.empty() && path[0] == '\\') {
        path = "C:" + path;
    } else {
        path = Current().currentFolder + "\\" + path;
    }
    std::string out;
    for (char c : path)
        if (literal || !(c == '\\' && !out.empty() && out.back() == '\\')) out += c;
    while (!literal && out.size() > 2 && out.back() == '\\') out.pop_back();
    for (int hops = 0; hops < kMaxLinkHops && FollowFirstLink(&out); ++hops) {
    }
    return out;
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Node* FindNode(const std::string& fullPath) {
    auto it = g_nodes.find(Upper(fullPath));
    return it == g_nodes.end() ? nullptr : &it->second;
}

std::vector<Node*> ChildrenOf(const std::string& fullPath) {
    std::vector<Node*> out;
    // The keys below the folder are the ones that start with its own and a separator, in one run
    // of the map: only those are looked at, so that deep trees stay cheap.
    const std::string below = Upper(fullPath) + "\\";
    for (auto it = g_nodes.lower_bound(below); it != g_nodes.end() && it->first.compare(0, below.size(), below) == 0;
         ++it)
        if (it->first.find('\\', below.size()) == std::string::npos) out.push_back(&it->second);
    std::sort(out.begin(), out.end(), [](Node* a, Node* b) { return LessNoCase(NameOf(a->path), NameOf(b->path)); });
    return out;
}

namespace {
const DWORD kReading = GENERIC_READ | FILE_READ_DATA | FILE_EXECUTE;
const DWORD kWriting = GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA;

// Whether access asks for what share does not allow.
bool Denied(DWORD access, DWORD share) {
    return ((access & kReading) && !(share & FILE_SHARE_READ)) ||
           ((access & kWriting) && !(share & FILE_SHARE_WRITE)) || ((access & DELETE) && !(share & FILE_SHARE_DELETE));
}
}  // namespace

DWORD ShareConflict(unsigned fileId, DWORD access, DWORD share) {
    const DWORD checked = kReading | kWriting | DELETE;
    if (!(access & checked)) return 0;
    for (auto& [value, object] : Handles())
        if ((object.kind == Kind::File || object.kind == Kind::Hold) && object.fileId == fileId &&
            (object.access & checked) && (Denied(access, object.share) || Denied(object.access, share)))
            return ERROR_SHARING_VIOLATION;
    return 0;
}

void SyncLinks(const Node& node) {
    for (auto& [key, other] : g_nodes)
        if (other.id == node.id && &other != &node) {
            other.content = node.content;
            other.attributes = node.attributes;
        }
}

DWORD DeleteBlocker(const std::string& fullPath) {
    Node* node = FindNode(fullPath);
    if (node && ShareConflict(node->id, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        return ERROR_SHARING_VIOLATION;
    for (auto& process : Processes()) {
        if (!process->running) continue;
        if (Upper(process->modulePath) == Upper(fullPath)) return ERROR_ACCESS_DENIED;
        std::string cwd = process->currentFolder;
        if (Upper(cwd) == Upper(fullPath) || IsBelow(cwd, fullPath)) return ERROR_SHARING_VIOLATION;
    }
    return 0;
}

void Collect(const std::string& fullPath) {
    Node* node = FindNode(fullPath);
    if (!node || !node->deletePending) return;
    for (auto& [value, object] : Handles())
        if ((object.kind == Kind::File || object.kind == Kind::Hold) && Upper(object.path) == Upper(fullPath)) return;
    // A running program's file stays until its process ends.
    for (auto& process : Processes())
        if (process->running && Upper(process->modulePath) == Upper(fullPath)) return;
    g_nodes.erase(Upper(fullPath));
}

void RemoveNode(const std::string& fullPath) {
    Node* node = FindNode(fullPath);
    if (!node) return;
    node->deletePending = true;
    Collect(fullPath);
}

void ResetFiles() {
    g_nodes.clear();
    g_nextId = 1;
    g_settings = FileSettings();
    g_settings.tempFolder = kStandardTempFolder;
    g_nodes["C:"] = NewNode("C:", true);
    for (const char* folder :
         {kStandardProgramsFolder, kStandardProgramFilesFolder, kStandardDesktopFolder, kStandardTempFolder})
        MakeFolder(folder);
    MakeFolder(Current().currentFolder);
}

}  // namespace sim::detail

using namespace sim::detail;

namespace {
void FillFindData(const Node* node, const std::string& name, LPWIN32_FIND_DATAA data) {
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = node ? AttributesOf(*node) : FILE_ATTRIBUTE_DIRECTORY;  // no node: "." or ".."
    if (node && !node->folder) data->nFileSizeLow = (DWORD)node->content.size();
    std::snprintf(data->cFileName, sizeof data->cFileName, "%s", ToAnsi(name).c_str());
}

DWORD MissingError(const std::string& full) {
    return FindNode(ParentOf(full)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}
}  // namespace

bool sim::detail::Unseen(const Node& node) {
    bool loop;
    return Files().wineLinks && node.link && !ChainEnd(node, &loop);
}

namespace {
// What Wine answers for a name whose link leads nowhere: not found, or for a loop of links
// ERROR_CANT_RESOLVE_FILENAME.
DWORD UnseenError(const Node& node, const std::string& full) {
    bool loop;
    ChainEnd(node, &loop);
    return loop ? ERROR_CANT_RESOLVE_FILENAME : MissingError(full);
}
}  // namespace

namespace {
// A path's characters checked as Win32 checks them; the "\\?\" prefix itself is no name.
bool InvalidPath(const std::string& utf8) {
    return IsInvalidName(utf8.compare(0, 4, "\\\\?\\") == 0 ? utf8.substr(4) : utf8);
}

// The search of FindFirstFileA and FindFirstFileExW; fill writes the entry found.
template <typename Data, typename Fill>
HANDLE FindFirst(const Scope& s, const std::string& utf8, Data* data, Fill fill) {
    // The pattern is matched as written: "*." keeps its dot.
    std::string full = utf8.compare(0, 4, "\\\\?\\") == 0 ? Resolve(utf8.substr(4), true) : Resolve(utf8);
    std::string folder = ParentOf(full), namePattern = NameOf(full);
    Node* dir = FindNode(folder);
    if (!dir || !dir->folder) return Failed(s, ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    if (folder.size() > 2) {  // a drive root has no "." and ".."
        if (Matches(namePattern, ".")) names.push_back(".");
        if (Matches(namePattern, "..")) names.push_back("..");
    }
    for (Node* child : ChildrenOf(folder))
        if (!Unseen(*child) && Matches(namePattern, NameOf(child->path))) names.push_back(NameOf(child->path));
    if (names.empty()) return Failed(s, ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (Files().reversedSearch) std::reverse(names.begin(), names.end());
    Object search;
    search.kind = Kind::Search;
    search.owner = Current().pid;
    search.path = folder;
    search.names = names;
    search.next = 1;
    fill(FindNode(folder + "\\" + names[0]), names[0], data);
    return Done(s, AddHandle(search));
}

template <typename Data, typename Fill>
BOOL FindNext(const Scope& s, HANDLE handle, Data* data, Fill fill) {
    Object* search = FindHandle(handle);
    if (!search || search->kind != Kind::Search) return Failed(s, ERROR_INVALID_HANDLE, FALSE);
    if (search->next >= search->names.size()) return Failed(s, ERROR_NO_MORE_FILES, FALSE);
    const std::string& name = search->names[search->next++];
    fill(FindNode(search->path + "\\" + name), name, data);
    return Done(s, TRUE);
}

void FillFindDataW(const Node* node, const std::string& name, LPWIN32_FIND_DATAW data) {
    std::memset(data, 0, sizeof *data);
    data->dwFileAttributes = node ? AttributesOf(*node) : FILE_ATTRIBUTE_DIRECTORY;  // no node: "." or ".."
    if (node && !node->folder) data->nFileSizeLow = (DWORD)node->content.size();
    std::wstring wide = ToWide(name).substr(0, MAX_PATH - 1);
    std::wmemcpy(data->cFileName, wide.c_str(), wide.size() + 1);
}

// What a device answers where a file call meets it, as Wine does (Windows documents none).
DWORD DeviceDeleteError(const std::string& device) {
    return device == "CON" ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER;
}

BOOL DeleteFileOn(const Scope& s, const std::string& utf8) {
    if (InvalidPath(utf8)) return Failed(s, ERROR_INVALID_NAME, FALSE);
    std::string full = ApiPath(utf8);
    if (!DeviceOf(full).empty()) return Failed(s, DeviceDeleteError(DeviceOf(full)), FALSE);
    Node* node = FindNode(full);
    if (!node) return Failed(s, MissingError(full), FALSE);
    if (node->folder) return Failed(s, ERROR_ACCESS_DENIED, FALSE);  // a folder link too
    // A file link goes as a link; under Wine's rules the file it points to goes instead.
    node = Reached(node);
    if (!node) return Failed(s, ERROR_FILE_NOT_FOUND, FALSE);
    // A read-only link is refused as a read-only file is: what is deleted is the link itself.
    if (node->folder || (node->attributes & FILE_ATTRIBUTE_READONLY)) return Failed(s, ERROR_ACCESS_DENIED, FALSE);
    std::string victim = node->path;
    if (DWORD blocker = DeleteBlocker(victim)) return Failed(s, blocker, FALSE);
    RemoveNode(victim);
    return Done(s, TRUE);
}

BOOL RemoveDirectoryOn(const Scope& s, const std::string& utf8) {
    if (InvalidPath(utf8)) return Failed(s, ERROR_INVALID_NAME, FALSE);
    std::string full = ApiPath(utf8);
    Node* node = FindNode(full);
    if (!node) return Failed(s, MissingError(full), FALSE);
    if (!node->folder) return Failed(s, ERROR_DIRECTORY, FALSE);
    if (full.size() <= 2) return Failed(s, ERROR_ACCESS_DENIED, FALSE);  // a drive root
    if (node->link) {
        // Windows removes the link itself; Wine looks through it and finds a folder to empty first.
        if (Files().wineLinks) return Failed(s, ERROR_DIR_NOT_EMPTY, FALSE);
    } else {
        if (!ChildrenOf(full).empty()) return Failed(s, ERROR_DIR_NOT_EMPTY, FALSE);
        if (node->attributes & FILE_ATTRIBUTE_READONLY) return Failed(s, ERROR_ACCESS_DENIED, FALSE);
    }
    if (DWORD blocker = DeleteBlocker(full)) return Failed(s, blocker, FALSE);
    RemoveNode(full);
    return Done(s, TRUE);
}

BOOL SetFileAttributesOn(const Scope& s, const std::string& utf8, DWORD attributes) {
    if (InvalidPath(utf8)) return Failed(s, ERROR_INVALID_NAME, FALSE);
    std::string full = ApiPath(utf8);
    Node* node = FindNode(full);
    if (!node) return Failed(s, MissingError(full), FALSE);
    node = Reached(node);
    if (!node) return Failed(s, ERROR_FILE_NOT_FOUND, FALSE);
    const DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;
    if (attributes & ~settable) return Failed(s, ERROR_INVALID_PARAMETER, FALSE);
    node->attributes = attributes & ~(DWORD)FILE_ATTRIBUTE_NORMAL;  // NORMAL alone: none of the others
    SyncLinks(*node);                                               // the attributes are the file's, every name's
    return Done(s, TRUE);
}

DWORD GetFileAttributesOn(const Scope& s, const std::string& utf8) {
    if (InvalidPath(utf8)) return Failed(s, ERROR_INVALID_NAME, INVALID_FILE_ATTRIBUTES);
    std::string full = ApiPath(utf8);
    if (!DeviceOf(full).empty()) return Done(s, (DWORD)FILE_ATTRIBUTE_ARCHIVE);  // as Wine shows a device
    Node* node = FindNode(full);
    if (!node) return Failed(s, MissingError(full), INVALID_FILE_ATTRIBUTES);
    if (Unseen(*node)) return Failed(s, UnseenError(*node, full), INVALID_FILE_ATTRIBUTES);
    return Done(s, AttributesOf(*node));
}

HANDLE CreateFileOn(const Scope& s,
                    const std::string& utf8,
                    DWORD access,
                    DWORD share,
                    LPSECURITY_ATTRIBUTES security,
                    DWORD disposition,
                    DWORD flags) {
    if (InvalidPath(utf8)) return Failed(s, ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);
    std::string full = ApiPath(utf8);
    if (!DeviceOf(full).empty()) {
        std::fprintf(stderr, "sim: opening the device %s is not simulated\n", full.c_str());
        std::abort();
    }
    Node* node = FindNode(full);
    // Wine opens no link that leads nowhere, as itself or not.
    if (node && Unseen(*node)) return Failed(s, UnseenError(*node, full), INVALID_HANDLE_VALUE);
    // A file link opens what it points to, unless the link itself is asked for (Wine has no such
    // links to open: it always reaches the target, at the end of a chain of them).
    bool linkItself = (flags & FILE_FLAG_OPEN_REPARSE_POINT) && !Files().wineLinks;
    if (node && node->link && !node->folder && !linkItself && FindNode(node->target)) {
        node = Files().wineLinks ? Reached(node) : FindNode(node->target);
        full = node->path;
    }
    if (node && node->folder && !(flags & FILE_FLAG_BACKUP_SEMANTICS))
        return Failed(s, ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    if (node && node->folder && disposition != OPEN_EXISTING)
        return Failed(s, ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    if (!node && (disposition == OPEN_EXISTING)) return Failed(s, MissingError(full), INVALID_HANDLE_VALUE);
    if (node && disposition == CREATE_NEW) return Failed(s, ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    bool deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    if (deleteOnClose) access |= DELETE;  // the platform asks for it on the caller's behalf
    if (node && (node->attributes & FILE_ATTRIBUTE_READONLY) &&
        ((access & GENERIC_WRITE) || deleteOnClose || disposition == CREATE_ALWAYS))
        return Failed(s, ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    // A file whose deletion is pending opens no more.
    if (node && node->deletePending) return Failed(s, ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    if (node) {
        if (DWORD conflict = ShareConflict(node->id, access, share)) return Failed(s, conflict, INVALID_HANDLE_VALUE);
        // A running program's image opens for anything but writing.
        if (!node->folder && (access & kWriting))
            for (auto& process : Processes())
                if (process->running && Upper(process->modulePath) == Upper(full))
                    return Failed(s, ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
        // A process's current folder is held open by it, sharing reading and writing only.
        if (node->folder && (access & (GENERIC_WRITE | DELETE)))
            for (auto& process : Processes())
                if (process->running && Upper(process->currentFolder) == Upper(full))
                    return Failed(s, ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
    } else {
        Node* parent = FindNode(ParentOf(full));
        if (!parent || !parent->folder) return Failed(s, ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
        MakeFile(full, "");
        node = FindNode(full);
    }
    if (disposition == CREATE_ALWAYS) {
        node->content.clear();
        SyncLinks(*node);
    }
    Object file;
    file.kind = Kind::File;
    file.owner = Current().pid;
    file.inheritable = security && security->bInheritHandle;
    file.path = full;
    file.fileId = node->id;
    file.access = access;
    file.share = share;
    file.deleteOnClose = deleteOnClose;
    file.openedDeleteOnClose = deleteOnClose;
    return Done(s, AddHandle(file));
}

// Where the handle really is: folder links on the way followed, in the case the entry was made.
// Only the DOS form is simulated. Under Wine's rules, as Wine was measured to: no final path of
// MAX_PATH characters or more (ERROR_MORE_DATA, whatever the buffer), and every part without a
// trailing dot or blank.
bool FinalPathOf(const Scope& s, HANDLE file, DWORD flags, std::string* final) {
    Object* object = FindHandle(file);
    if (!object || object->kind != Kind::File) return Failed(s, ERROR_INVALID_HANDLE, false);
    if (flags != (FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) return Failed(s, ERROR_INVALID_PARAMETER, false);
    Node* node = FindNode(object->path);
    std::string path = !object->namedAt.empty() ? object->namedAt : node ? node->path : object->path;
    if (Files().wineLinks) {
        if (ToWide(path).size() >= MAX_PATH) return Failed(s, ERROR_MORE_DATA, false);
        std::string trimmed;
        for (char c : path + "\\") {
            while (c == '\\' && !trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' '))
                trimmed.pop_back();
            trimmed += c;
        }
        trimmed.pop_back();
        path = trimmed;
    }
    *final = "\\\\?\\" + path;
    return true;
}
}  // namespace

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    Scope s = Enter("FindFirstFileA", {Str(pattern)});
    if (s.fail) return Injected<HANDLE>(s);
    return FindFirst(s, FromAnsi(pattern), data, FillFindData);
}

HANDLE WINAPI FindFirstFileExW(LPCWSTR pattern,
                               FINDEX_INFO_LEVELS level,
                               LPVOID data,
                               FINDEX_SEARCH_OPS search,
                               LPVOID filter,
                               DWORD flags) {
    Scope s =
        Enter("FindFirstFileExW", {FromWide(pattern), Num(level), Ptr(data), Num(search), Ptr(filter), Num(flags)});
    if (s.fail) return Injected<HANDLE>(s);
    if ((level != FindExInfoStandard && level != FindExInfoBasic) || search != FindExSearchNameMatch || filter ||
        (flags & ~(DWORD)FIND_FIRST_EX_LARGE_FETCH))
        return Failed(s, ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    return FindFirst(s, FromWide(pattern), (LPWIN32_FIND_DATAW)data, FillFindDataW);
}

BOOL WINAPI FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
    Scope s = Enter("FindNextFileA", {Ptr(handle)});
    if (s.fail) return Injected<BOOL>(s);
    return FindNext(s, handle, data, FillFindData);
}

BOOL WINAPI FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
    Scope s = Enter("FindNextFileW", {Ptr(handle)});
    if (s.fail) return Injected<BOOL>(s);
    return FindNext(s, handle, data, FillFindDataW);
}

BOOL WINAPI FindClose(HANDLE handle) {
    Scope s = Enter("FindClose", {Ptr(handle)});
    if (s.fail) return Injected<BOOL>(s);
    Object* search = FindHandle(handle);
    if (!search || search->kind != Kind::Search) return Failed(s, ERROR_INVALID_HANDLE, FALSE);
    DropHandle(handle);
    return Done(s, TRUE);
}

BOOL WINAPI DeleteFileA(LPCSTR path) {
    Scope s = Enter("DeleteFileA", {Str(path)});
    if (s.fail) return Injected<BOOL>(s);
    return DeleteFileOn(s, FromAnsi(path));
}
BOOL WINAPI DeleteFileW(LPCWSTR path) {
    Scope s = Enter("DeleteFileW", {FromWide(path)});
    if (s.fail) return Injected<BOOL>(s);
    return DeleteFileOn(s, FromWide(path));
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR path) {
    Scope s = Enter("RemoveDirectoryW", {FromWide(path)});
    if (s.fail) return Injected<BOOL>(s);
    return RemoveDirectoryOn(s, FromWide(path));
}

BOOL WINAPI SetFileAttributesA(LPCSTR path, DWORD attributes) {
    Scope s = Enter("SetFileAttributesA", {Str(path), Num(attributes)});
    if (s.fail) return Injected<BOOL>(s);
    return SetFileAttributesOn(s, FromAnsi(path), attributes);
}
BOOL WINAPI SetFileAttributesW(LPCWSTR path, DWORD attributes) {
    Scope s = Enter("SetFileAttributesW", {FromWide(path), Num(attributes)});
    if (s.fail) return Injected<BOOL>(s);
    return SetFileAttributesOn(s, FromWide(path), attributes);
}

DWORD WINAPI GetFileAttributesA(LPCSTR path) {
    Scope s = Enter("GetFileAttributesA", {Str(path)});
    if (s.fail) return Injected<DWORD>(s);
    return GetFileAttributesOn(s, FromAnsi(path));
}
DWORD WINAPI GetFileAttributesW(LPCWSTR path) {
    Scope s = Enter("GetFileAttributesW", {FromWide(path)});
    if (s.fail) return Injected<DWORD>(s);
    return GetFileAttributesOn(s, FromWide(path));
}

BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    Scope s = Enter("CopyFileA", {Str(from), Str(to), Num(failIfExists)});
    if (s.fail) return Injected<BOOL>(s);
    if (IsInvalidName(Str(from)) || IsInvalidName(Str(to))) return Failed(s, ERROR_INVALID_NAME, FALSE);
    Node* source = FindNode(ApiPath(FromAnsi(from)));
    if (source && source->link && !source->folder) source = FindNode(source->target);  // copies what it points to
    std::string target = ApiPath(FromAnsi(to));
    if (!source || source->folder)
        return Failed(s, source ? ERROR_ACCESS_DENIED : MissingError(ApiPath(FromAnsi(from))), FALSE);
    Node* existing = FindNode(target);
    if (existing && (failIfExists || existing->folder))
        return Failed(s, existing->folder ? ERROR_ACCESS_DENIED : ERROR_FILE_EXISTS, FALSE);
    if (existing && (existing->attributes & FILE_ATTRIBUTE_READONLY)) return Failed(s, ERROR_ACCESS_DENIED, FALSE);
    Node* parent = FindNode(ParentOf(target));
    if (!parent || !parent->folder) return Failed(s, ERROR_PATH_NOT_FOUND, FALSE);
    std::string content = source->content;
    DWORD attributes = source->attributes;
    Nodes()[Upper(target)] = NewNode(existing ? existing->path : target, false, content);
    Nodes()[Upper(target)].attributes = attributes;  // the copy gets the file's attributes, read-only too
    return Done(s, TRUE);
}

HANDLE WINAPI CreateFileA(LPCSTR path,
                          DWORD access,
                          DWORD share,
                          LPSECURITY_ATTRIBUTES security,
                          DWORD disposition,
                          DWORD flags,
                          HANDLE templateFile) {
    Scope s = Enter("CreateFileA", {Str(path), Num(access), Num(share), Ptr(security), Num(disposition), Num(flags),
                                    Ptr(templateFile)});
    if (s.fail) return Injected<HANDLE>(s);
    return CreateFileOn(s, FromAnsi(path), access, share, security, disposition, flags);
}
HANDLE WINAPI CreateFileW(LPCWSTR path,
                          DWORD access,
                          DWORD share,
                          LPSECURITY_ATTRIBUTES security,
                          DWORD disposition,
                          DWORD flags,
                          HANDLE templateFile) {
    Scope s = Enter("CreateFileW", {FromWide(path), Num(access), Num(share), Ptr(security), Num(disposition),
                                    Num(flags), Ptr(templateFile)});
    if (s.fail) return Injected<HANDLE>(s);
    return CreateFileOn(s, FromWide(path), access, share, security, disposition, flags);
}

namespace {
// The entry an open file handle of the current process reaches, or nullptr.
Node* NodeOfHandle(HANDLE handle, Object** object) {
    Object* found = FindHandle(handle);
    if (!found || found->kind != Kind::File || !HeldBy(*found, Current().pid)) return nullptr;
    *object = found;
    return FindNode(found->path);
}
}  // namespace

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    Scope s = Enter("ReadFile", {Ptr(file), Ptr(buffer), Num(size), Ptr(read), Ptr(overlapped)});
    if (s.fail) return Injected<BOOL>(s);
    if (overlapped) NotSimulated("ReadFile with an OVERLAPPED");
    Object* object = nullptr;
    Node* node = NodeOfHandle(file, &object);
    if (!node || node->folder) return Failed(s, ERROR_INVALID_HANDLE, FALSE);
    if (!(object->access & (GENERIC_READ | FILE_READ_DATA))) return Failed(s, ERROR_ACCESS_DENIED, FALSE);
    size_t available = object->position < node->content.size() ? node->content.size() - object->position : 0;
    DWORD count = (DWORD)std::min<size_t>(size, available);
    if (count) std::memcpy(buffer, node->content.data() + object->position, count);
    object->position += count;
    *read = count;
    return Done(s, TRUE);
}

BOOL WINAPI WriteFile(HANDLE file, const void* buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    Scope s = Enter("WriteFile", {Ptr(file), Ptr(buffer), Num(size), Ptr(written), Ptr(overlapped)});
    if (s.fail) return Injected<BOOL>(s);
    if (overlapped) NotSimulated("WriteFile with an OVERLAPPED");
    Object* object = nullptr;
    Node* node = NodeOfHandle(file, &object);
    if (!node || node->folder) return Failed(s, ERROR_INVALID_HANDLE, FALSE);
    if (!(object->access & (GENERIC_WRITE | FILE_WRITE_DATA))) return Failed(s, ERROR_ACCESS_DENIED, FALSE);
    if (node->content.size() < object->position + size) node->content.resize(object->position + size);
    if (size) std::memcpy(&node->content[object->position], buffer, size);
    object->position += size;
    SyncLinks(*node);
    *written = size;
    return Done(s, TRUE);
}

BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information) {
    Scope s = Enter("GetFileInformationByHandle", {Ptr(file), Ptr(information)});
    if (s.fail) return Injected<BOOL>(s);
    Object* object = nullptr;
    Node* node = NodeOfHandle(file, &object);
    if (!node) return Failed(s, ERROR_INVALID_HANDLE, FALSE);
    std::memset(information, 0, sizeof *information);
    information->dwFileAttributes = AttributesOf(*node);
    information->dwVolumeSerialNumber = kVolumeSerial;
    information->nFileSizeLow = node->folder ? 0 : (DWORD)node->content.size();
    for (auto& [key, other] : Nodes())
        if (other.id == node->id) ++information->nNumberOfLinks;
    information->nFileIndexLow = node->id;
    return Done(s, TRUE);
}

// Only the standard information is simulated: sizes, the number of names, the pending delete.
BOOL WINAPI GetFileInformationByHandleEx(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size) {
    Scope s = Enter("GetFileInformationByHandleEx", {Ptr(file), Num(kind), Ptr(information), Num(size)});
    if (s.fail) return Injected<BOOL>(s);
    Object* object = nullptr;
    Node* node = NodeOfHandle(file, &object);
    if (!node) return Failed(s, ERROR_INVALID_HANDLE, FALSE);
    if (kind != FileStandardInfo || size < sizeof(FILE_STANDARD_INFO)) return Failed(s, ERROR_INVALID_PARAMETER, FALSE);
    FILE_STANDARD_INFO* standard = static_cast<FILE_STANDARD_INFO*>(information);
    std::memset(standard, 0, sizeof *standard);
    standard->EndOfFile.QuadPart = node->folder ? 0 : (long long)node->content.size();
    standard->AllocationSize = standard->EndOfFile;
    for (auto& [key, other] : Nodes())
        if (other.id == node->id) ++standard->NumberOfLinks;
    standard->DeletePending = node->deletePending;
    standard->Directory = node->folder;
    return Done(s, TRUE);
}

DWORD sim::detail::LinkEntry(const std::string& link, const std::string& existing) {
    if (IsInvalidName(link) || IsInvalidName(existing)) return ERROR_INVALID_NAME;
    std::string from = Resolve(existing), to = Resolve(link);
    Node* source = FindNode(from);
    if (!source) return MissingError(from);
    if (source->folder || source->link) return ERROR_ACCESS_DENIED;
    if (FindNode(to)) return ERROR_ALREADY_EXISTS;
    Node* parent = FindNode(ParentOf(to));
    if (!parent || !parent->folder) return ERROR_PATH_NOT_FOUND;
    // A new name of the same file: no access to its data is asked for, so no open handle keeps it
    // from being made.
    Node made = *source;
    made.path = to;
    made.deletePending = false;
    Nodes()[Upper(to)] = made;
    return 0;
}

DWORD sim::detail::MoveEntry(const std::string& from, const std::string& to) {
    if (IsInvalidName(from) || IsInvalidName(to)) return ERROR_INVALID_NAME;
    std::string source = Resolve(from), target = Resolve(to);
    Node* node = FindNode(source);
    if (!node) return MissingError(source);
    if (FindNode(target)) return ERROR_ALREADY_EXISTS;
    Node* parent = FindNode(ParentOf(target));
    if (!parent || !parent->folder || IsBelow(target, source)) return ERROR_PATH_NOT_FOUND;
    // A rename asks for deletion of the entry: every open handle on it must share that.
    if (DWORD conflict = ShareConflict(node->id, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        return conflict;
    // Windows refuses to rename a folder below which a file is open or a process has its current
    // folder (Wine renames it all the same).
    if (node->folder) {
        for (auto& [value, object] : Handles())
            if ((object.kind == Kind::File || object.kind == Kind::Hold) && IsBelow(object.path, source) &&
                !Files().wineRenames)
                return ERROR_ACCESS_DENIED;
        for (auto& process : Processes())
            if (process->running &&
                (Upper(process->currentFolder) == Upper(source) || IsBelow(process->currentFolder, source)))
                return ERROR_SHARING_VIOLATION;
    }
    // The entry and everything below it move; handles, running programs and current folders go along.
    auto moved = [&](const std::string& path) {
        if (Upper(path) == Upper(source)) return target;
        if (IsBelow(path, source)) return target + path.substr(source.size());
        return path;
    };
    std::vector<Node> entries;
    for (auto it = Nodes().begin(); it != Nodes().end();) {
        if (Upper(it->second.path) == Upper(source) || IsBelow(it->second.path, source)) {
            entries.push_back(it->second);
            it = Nodes().erase(it);
        } else {
            ++it;
        }
    }
    for (Node& entry : entries) {
        entry.path = moved(entry.path);
        Nodes()[Upper(entry.path)] = entry;
    }
    for (auto& [value, object] : Handles()) {
        if (object.kind != Kind::File && object.kind != Kind::Hold && object.kind != Kind::Search) continue;
        if (object.kind == Kind::File && IsBelow(object.path, source) && object.namedAt.empty())
            object.namedAt = object.path;  // only under Wine's rule can a folder above an open file move
        object.path = moved(object.path);
    }
    for (auto& process : Processes()) {
        process->modulePath = moved(process->modulePath);
        process->currentFolder = moved(process->currentFolder);
    }
    return 0;
}

BOOL WINAPI CreateHardLinkA(LPCSTR link, LPCSTR existing, LPSECURITY_ATTRIBUTES security) {
    Scope s = Enter("CreateHardLinkA", {Str(link), Str(existing), Ptr(security)});
    if (s.fail) return Injected<BOOL>(s);
    DWORD error = LinkEntry(Str(link), Str(existing));
    return error ? Failed(s, error, FALSE) : Done(s, TRUE);
}

BOOL WINAPI MoveFileA(LPCSTR from, LPCSTR to) {
    Scope s = Enter("MoveFileA", {Str(from), Str(to)});
    if (s.fail) return Injected<BOOL>(s);
    DWORD error = MoveEntry(Str(from), Str(to));
    return error ? Failed(s, error, FALSE) : Done(s, TRUE);
}

DWORD WINAPI GetFinalPathNameByHandleA(HANDLE file, LPSTR buffer, DWORD size, DWORD flags) {
    Scope s = Enter("GetFinalPathNameByHandleA", {Ptr(file), Ptr(buffer), Num(size), Num(flags)});
    if (s.fail) return Injected<DWORD>(s);
    std::string utf8;
    if (!FinalPathOf(s, file, flags, &utf8)) return 0;
    std::string final = ToAnsi(utf8);
    if (size <= final.size()) return Done(s, (DWORD)(final.size() + 1));
    std::snprintf(buffer, size, "%s", final.c_str());
    return Done(s, (DWORD) final.size());
}

DWORD WINAPI GetFinalPathNameByHandleW(HANDLE file, LPWSTR buffer, DWORD size, DWORD flags) {
    Scope s = Enter("GetFinalPathNameByHandleW", {Ptr(file), Ptr(buffer), Num(size), Num(flags)});
    if (s.fail) return Injected<DWORD>(s);
    std::string utf8;
    if (!FinalPathOf(s, file, flags, &utf8)) return 0;
    std::wstring final = ToWide(utf8);
    if (size <= final.size()) return Done(s, (DWORD)(final.size() + 1));
    std::wmemcpy(buffer, final.c_str(), final.size() + 1);
    return Done(s, (DWORD) final.size());
}

// ntdll's NtQueryObject for a file's name (ObjectNameInformation, 1): a counted string, its
// letters after it in the buffer. Windows names the volume's device; Wine, as it was measured to,
// gives "\??\" and the DOS path, each part without a trailing dot or blank, at any length.
LONG WINAPI sim::detail::SimNtQueryObject(HANDLE object, DWORD kind, LPVOID buffer, DWORD size, LPDWORD returned) {
    Scope s = Enter("NtQueryObject", {Ptr(object), Num(kind), Ptr(buffer), Num(size)});
    const LONG kInvalidHandle = (LONG)0xC0000008, kInvalidClass = (LONG)0xC0000003, kTooSmall = (LONG)0xC0000023;
    if (s.fail) return Injected<LONG>(s);
    Object* file = FindHandle(object);
    if (!file || file->kind != Kind::File) return Done(s, kInvalidHandle);
    if (kind != 1) return Done(s, kInvalidClass);
    Node* node = FindNode(file->path);
    std::string path = !file->namedAt.empty() ? file->namedAt : node ? node->path : file->path;
    std::string name;
    if (Files().wineLinks) {
        for (char c : path + "\\") {
            while (c == '\\' && !name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
            name += c;
        }
        name.pop_back();
        name = "\\??\\" + name;
    } else {
        name = "\\Device\\HarddiskVolume1" + path.substr(2);
    }
    struct Counted {
        WORD length;
        WORD room;
        WCHAR* letters;
    };
    std::wstring wide = ToWide(name);
    size_t needed = sizeof(Counted) + (wide.size() + 1) * sizeof(WCHAR);
    if (returned) *returned = (DWORD)needed;
    if (size < needed || wide.size() * sizeof(WCHAR) > 0xFFFF) return Done(s, kTooSmall);
    Counted* counted = static_cast<Counted*>(buffer);
    counted->letters = reinterpret_cast<WCHAR*>(counted + 1);
    counted->length = (WORD)(wide.size() * sizeof(WCHAR));
    counted->room = (WORD)(counted->length + sizeof(WCHAR));
    std::wmemcpy(counted->letters, wide.c_str(), wide.size() + 1);
    return Done(s, (LONG)0);
}

BOOL WINAPI SetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information, DWORD size) {
    Scope s = Enter("SetFileInformationByHandle", {Ptr(file), Num(kind), Ptr(information), Num(size)});
    if (s.fail) return Injected<BOOL>(s);
    Object* object = FindHandle(file);
    if (!object || object->kind != Kind::File || !HeldBy(*object, Current().pid))
        return Failed(s, ERROR_INVALID_HANDLE, FALSE);
    if (kind != FileDispositionInfo || !information || size < sizeof(FILE_DISPOSITION_INFO))
        return Failed(s, ERROR_INVALID_PARAMETER, FALSE);
    if (!(object->access & DELETE)) return Failed(s, ERROR_ACCESS_DENIED, FALSE);
    bool mark = static_cast<FILE_DISPOSITION_INFO*>(information)->DeleteFile != 0;
    Node* node = FindNode(object->path);
    if (!node) return Failed(s, ERROR_FILE_NOT_FOUND, FALSE);
    if (mark) {
        if (node->attributes & FILE_ATTRIBUTE_READONLY) return Failed(s, ERROR_ACCESS_DENIED, FALSE);
        if (node->folder && !ChildrenOf(ContentsOf(node->path)).empty()) return Failed(s, ERROR_DIR_NOT_EMPTY, FALSE);
        for (auto& process : Processes())
            if (process->running && Upper(process->modulePath) == Upper(node->path))
                return Failed(s, ERROR_ACCESS_DENIED, FALSE);
    }
    object->deleteOnClose = mark || object->openedDeleteOnClose;
    return Done(s, TRUE);
}

DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer) {
    Scope s = Enter("GetTempPathW", {Num(size), Ptr(buffer)});
    if (s.fail) return Injected<DWORD>(s);
    std::wstring temp = ToWide(Files().tempFolder);
    if (size <= temp.size()) return Done(s, (DWORD)(temp.size() + 1));
    std::wmemcpy(buffer, temp.c_str(), temp.size() + 1);
    return Done(s, (DWORD)temp.size());
}

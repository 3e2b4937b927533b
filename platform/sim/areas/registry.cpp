// Simulated Windows: registry keys, values and links, with write access that can be denied per
// root.
#include "platform/sim/areas/registry.h"

#include <cstring>

#include "platform/sim/win_files.h"

namespace sim::detail {

namespace {
RegistryState g_registry;

const DWORD kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;
// Links followed in one path before it counts as a loop of links.
const int kMaxLinkHops = 32;
// Windows' longest key name.
const size_t kMaxKeyName = 255;
// The user the simulated machine runs as, as the registry names the user's hive.
const char kUserHive[] = "\\Registry\\User\\S-1-5-21-0-0-0-1000\\";

const LONG kStatusAccessDenied = (LONG)0xC0000022;
const LONG kStatusInvalidHandle = (LONG)0xC0000008;
const LONG kStatusKeyDeleted = (LONG)0xC000017C;
const LSTATUS kErrorKeyDeleted = 1018;

bool IsRoot(HKEY key) {
    return (uintptr_t)key >= (uintptr_t)HKEY_CLASSES_ROOT && (uintptr_t)key <= (uintptr_t)HKEY_CURRENT_CONFIG;
}

// The root and full path that a key handle or a root with a subkey names; a handle's key is where
// it was opened, its links already followed. *plain (when asked) is where in the path the keys
// that may be links start: the handle's own key (a link opened as itself) and those after it.
bool Locate(HKEY key, const std::string& sub, uintptr_t* root, std::string* path, size_t* plain = nullptr) {
    std::string base;
    if (IsRoot(key)) {
        *root = (uintptr_t)key;
    } else {
        Object* object = FindHandle((HANDLE)key);
        if (!object || object->kind != Kind::Key) return false;
        *root = (uintptr_t)object->root;
        base = object->keyPath;
    }
    *path = base.empty() ? sub : (sub.empty() ? base : base + "\\" + sub);
    size_t cut = base.rfind('\\');
    if (plain) *plain = cut == std::string::npos ? 0 : cut + 1;
    return true;
}

Key* FindKey(uintptr_t root, const std::string& path) {
    if (path.empty()) {
        static Key rootKey;
        return &rootKey;
    }
    auto it = g_registry.keys.find({root, Upper(path)});
    return it == g_registry.keys.end() ? nullptr : &it->second;
}

// The path of a key's subkey at index, in its stored case, the subkeys sorted without regard to
// case; false past the last. What lies below each subkey is stepped over, not counted, so a
// subkey is found in steps of its siblings only.
bool NthSubkey(uintptr_t root, const std::string& path, size_t index, std::string* subPath) {
    std::string prefix = path.empty() ? "" : Upper(path) + "\\";
    auto it = g_registry.keys.lower_bound({root, prefix});
    while (it != g_registry.keys.end() && it->first.first == root &&
           it->first.second.compare(0, prefix.size(), prefix) == 0) {
        size_t slash = it->first.second.find('\\', prefix.size());
        if (slash != std::string::npos) {
            // Past everything below this subkey: each name there starts with its own and a backslash.
            it = g_registry.keys.lower_bound({root, it->first.second.substr(0, slash) + (char)('\\' + 1)});
        } else if (index-- == 0) {
            if (subPath) *subPath = it->second.path;
            return true;
        } else {
            ++it;
        }
    }
    return false;
}

// A key's subkeys, then its values and itself, as the shell deletes a tree: a link leads the
// delete on into its target, which goes, while the link stays and then leads nowhere.
// links counts the links the delete went through on its way down.
LSTATUS DeleteKeyTree(uintptr_t root, const std::string& path, int links) {
    if (links > kMaxLinkHops) NotSimulated("SHDeleteKey through a loop of registry links");
    if (g_registry.denied.count(root)) return ERROR_ACCESS_DENIED;
    for (std::string subkey; NthSubkey(root, path, 0, &subkey);) {
        uintptr_t subRoot = root;
        std::string subPath = subkey;
        if (!FollowKeyLinks(&subRoot, &subPath, false, path.size() + 1) || !FindKey(subRoot, subPath))
            return ERROR_FILE_NOT_FOUND;
        bool throughLink = subRoot != root || subPath != subkey;
        LSTATUS why = DeleteKeyTree(subRoot, subPath, links + throughLink);
        if (why != ERROR_SUCCESS) return why;
    }
    g_registry.keys.erase({root, Upper(path)});
    return ERROR_SUCCESS;
}

// Text as the bytes of UTF-16 code units, without a NUL.
std::string WideBytes(const std::string& utf8) {
    std::wstring wide = ToWide(utf8);
    std::string bytes;
    for (WCHAR c : wide) bytes += std::string{(char)(c & 0xFF), (char)((unsigned)c >> 8)};
    return bytes;
}

// What a link's SymbolicLinkValue holds: the target's full registry path in UTF-16, no NUL.
std::string LinkValue(const Key& key) {
    return WideBytes(std::string(key.linkRoot == (uintptr_t)HKEY_CURRENT_USER ? kUserHive : "\\Registry\\Machine\\") +
                     key.linkPath);
}

LSTATUS OpenKeyOn(const Scope& s, HKEY key, const std::string& subKey, DWORD options, REGSAM access, PHKEY result) {
    uintptr_t root;
    std::string path;
    size_t plain;
    if (!Locate(key, subKey, &root, &path, &plain)) return Done(s, (LSTATUS)ERROR_INVALID_HANDLE);
    if (!FollowKeyLinks(&root, &path, (options & REG_OPTION_OPEN_LINK) != 0, plain) || !FindKey(root, path))
        return Done(s, (LSTATUS)ERROR_FILE_NOT_FOUND);
    if ((access & kWriteRights) && g_registry.denied.count(root)) return Done(s, (LSTATUS)ERROR_ACCESS_DENIED);
    Object object;
    object.kind = Kind::Key;
    object.owner = Current().pid;
    object.root = (HKEY)root;
    object.keyPath = path;
    object.access = access;
    *result = (HKEY)AddHandle(object);
    return Done(s, (LSTATUS)ERROR_SUCCESS);
}

LSTATUS DeleteKeyOn(const Scope& s, HKEY key, const std::string& subKey) {
    uintptr_t root;
    std::string path;
    size_t plain;
    if (!Locate(key, subKey, &root, &path, &plain)) return Done(s, (LSTATUS)ERROR_INVALID_HANDLE);
    if (path.empty() || !FollowKeyLinks(&root, &path, false, plain) || !FindKey(root, path))
        return Done(s, (LSTATUS)ERROR_FILE_NOT_FOUND);
    return Done(s, DeleteKeyTree(root, path, 0));
}

// The name of the key's subkey at index, in UTF-8; a result other than ERROR_SUCCESS is logged.
LSTATUS SubkeyAt(const Scope& s, HKEY key, DWORD index, bool classOrTime, std::string* name) {
    if (classOrTime) NotSimulated("RegEnumKeyEx with class or time");
    uintptr_t root;
    std::string path;
    if (!Locate(key, "", &root, &path)) return Done(s, (LSTATUS)ERROR_INVALID_HANDLE);
    if (!FindKey(root, path)) return Done(s, kErrorKeyDeleted);
    std::string subPath;
    if (!NthSubkey(root, path, index, &subPath)) return Done(s, (LSTATUS)ERROR_NO_MORE_ITEMS);
    *name = subPath.substr(path.empty() ? 0 : path.size() + 1);
    return ERROR_SUCCESS;
}

// A value's type and data; a REG_SZ's text as wide says, with its NUL.
LSTATUS QueryValueOn(const Scope& s,
                     HKEY key,
                     const std::string& name,
                     bool wide,
                     LPDWORD reserved,
                     LPDWORD type,
                     BYTE* data,
                     LPDWORD size) {
    uintptr_t root;
    std::string path;
    if (!Locate(key, "", &root, &path)) return Done(s, (LSTATUS)ERROR_INVALID_HANDLE);
    if (reserved || (data && !size)) return Done(s, (LSTATUS)ERROR_INVALID_PARAMETER);
    Key* found = FindKey(root, path);
    if (!found) return Done(s, kErrorKeyDeleted);
    std::string upper = Upper(name);
    DWORD kind;
    std::string bytes;
    if (found->link && upper == "SYMBOLICLINKVALUE") {
        kind = REG_LINK;
        bytes = LinkValue(*found);
    } else if (found->values.count(upper)) {
        const Value& value = found->values[upper];
        kind = value.type;
        if (kind != REG_SZ)
            bytes = value.data;
        else
            bytes = wide ? WideBytes(value.data) + std::string(2, '\0') : ToAnsi(value.data) + '\0';
    } else {
        return Done(s, (LSTATUS)ERROR_FILE_NOT_FOUND);
    }
    if (type) *type = kind;
    DWORD room = size ? *size : 0;
    if (size) *size = (DWORD)bytes.size();
    if (!data) return Done(s, (LSTATUS)ERROR_SUCCESS);
    if (room < bytes.size()) return Done(s, (LSTATUS)ERROR_MORE_DATA);
    std::memcpy(data, bytes.data(), bytes.size());
    return Done(s, (LSTATUS)ERROR_SUCCESS);
}
}  // namespace

RegistryState& Registry() {
    return g_registry;
}

void MakeKey(HKEY root, const std::string& path) {
    std::string sofar;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('\\', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (ToWide(part).size() > kMaxKeyName) NotSimulated("a key name longer than Windows allows: " + part);
        sofar = sofar.empty() ? part : sofar + "\\" + part;
        auto id = std::make_pair((uintptr_t)root, Upper(sofar));
        if (!g_registry.keys.count(id)) g_registry.keys[id].path = sofar;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
}

bool FollowKeyLinks(uintptr_t* root, std::string* path, bool openLink, size_t plain) {
    for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
        bool followed = false;
        for (size_t at = hops == 0 ? plain : 0; !followed;) {
            size_t slash = path->find('\\', at);
            bool last = slash == std::string::npos;
            Key* key = FindKey(*root, path->substr(0, slash));
            if (!key || path->empty()) return true;  // nothing more to follow
            if (key->link && !(last && openLink)) {
                std::string rest = last ? "" : path->substr(slash);
                *root = key->linkRoot;
                *path = key->linkPath + rest;
                followed = true;
            } else if (last) {
                return true;
            } else {
                at = slash + 1;
            }
        }
    }
    return false;
}

void ResetRegistry() {
    g_registry = RegistryState();
    MakeKey(HKEY_CURRENT_USER, "Software");
    MakeKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
}

// Deletes the key itself when it has no subkeys: a link opened as itself goes as a link.
LONG WINAPI SimNtDeleteKey(HANDLE key) {
    Scope s = Enter("NtDeleteKey", {Ptr(key)});
    if (s.fail) return Injected<LONG>(s);
    Object* object = FindHandle(key);
    if (!object || object->kind != Kind::Key) return Done(s, kStatusInvalidHandle);
    if (!(object->access & DELETE) || g_registry.denied.count((uintptr_t)object->root))
        return Done(s, kStatusAccessDenied);
    if (object->keyPath.empty() || !FindKey((uintptr_t)object->root, object->keyPath))
        return Done(s, kStatusKeyDeleted);
    if (NthSubkey((uintptr_t)object->root, object->keyPath, 0, nullptr))
        NotSimulated("NtDeleteKey on a key with subkeys");
    g_registry.keys.erase({(uintptr_t)object->root, Upper(object->keyPath)});
    return Done(s, (LONG)0);
}

}  // namespace sim::detail

using namespace sim::detail;

// The narrow calls see names in the ANSI code page: a letter it lacks is best-fitted to another
// ('\u03c3' listed as 's'), and that name then opens whatever key it names.
LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    Scope s = Enter("RegOpenKeyExA", {Ptr(key), Str(subKey), Num(options), Num(access), Ptr(result)});
    if (s.fail) return Injected<LSTATUS>(s);
    return OpenKeyOn(s, key, FromAnsi(subKey), options, access, result);
}
LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    Scope s = Enter("RegOpenKeyExW", {Ptr(key), FromWide(subKey), Num(options), Num(access), Ptr(result)});
    if (s.fail) return Injected<LSTATUS>(s);
    return OpenKeyOn(s, key, FromWide(subKey), options, access, result);
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    Scope s = Enter("RegCloseKey", {Ptr(key)});
    if (s.fail) return Injected<LSTATUS>(s);
    Object* object = FindHandle((HANDLE)key);
    if (!object || object->kind != Kind::Key) return Done(s, (LSTATUS)ERROR_INVALID_HANDLE);
    DropHandle((HANDLE)key);
    return Done(s, (LSTATUS)ERROR_SUCCESS);
}

LSTATUS WINAPI RegEnumKeyExA(HKEY key,
                             DWORD index,
                             LPSTR name,
                             LPDWORD nameLength,
                             LPDWORD reserved,
                             LPSTR className,
                             LPDWORD classLength,
                             FILETIME* lastWrite) {
    Scope s = Enter("RegEnumKeyExA", {Ptr(key), Num(index), Ptr(name), Ptr(nameLength)});
    if (s.fail) return Injected<LSTATUS>(s);
    if (!name || !nameLength) return Done(s, (LSTATUS)ERROR_INVALID_PARAMETER);
    std::string sub;
    LSTATUS why = SubkeyAt(s, key, index, reserved || className || classLength || lastWrite, &sub);
    if (why != ERROR_SUCCESS) return why;
    std::string narrow = ToAnsi(sub);
    if (*nameLength <= narrow.size()) return Done(s, (LSTATUS)ERROR_MORE_DATA);
    std::memcpy(name, narrow.c_str(), narrow.size() + 1);
    *nameLength = (DWORD)narrow.size();
    return Done(s, (LSTATUS)ERROR_SUCCESS);
}
LSTATUS WINAPI RegEnumKeyExW(HKEY key,
                             DWORD index,
                             LPWSTR name,
                             LPDWORD nameLength,
                             LPDWORD reserved,
                             LPWSTR className,
                             LPDWORD classLength,
                             FILETIME* lastWrite) {
    Scope s = Enter("RegEnumKeyExW", {Ptr(key), Num(index), Ptr(name), Ptr(nameLength)});
    if (s.fail) return Injected<LSTATUS>(s);
    if (!name || !nameLength) return Done(s, (LSTATUS)ERROR_INVALID_PARAMETER);
    std::string sub;
    LSTATUS why = SubkeyAt(s, key, index, reserved || className || classLength || lastWrite, &sub);
    if (why != ERROR_SUCCESS) return why;
    std::wstring wide = ToWide(sub);
    if (*nameLength <= wide.size()) return Done(s, (LSTATUS)ERROR_MORE_DATA);
    std::memcpy(name, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    *nameLength = (DWORD)wide.size();
    return Done(s, (LSTATUS)ERROR_SUCCESS);
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD size) {
    Scope s = Enter("RegQueryValueExA", {Ptr(key), Str(name), Ptr(data), Ptr(size)});
    if (s.fail) return Injected<LSTATUS>(s);
    return QueryValueOn(s, key, FromAnsi(name), false, reserved, type, data, size);
}
LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD size) {
    Scope s = Enter("RegQueryValueExW", {Ptr(key), FromWide(name), Ptr(data), Ptr(size)});
    if (s.fail) return Injected<LSTATUS>(s);
    return QueryValueOn(s, key, FromWide(name), true, reserved, type, data, size);
}

LSTATUS WINAPI SHDeleteKeyW(HKEY key, LPCWSTR subKey) {
    Scope s = Enter("SHDeleteKeyW", {Ptr(key), FromWide(subKey)});
    if (s.fail) return Injected<LSTATUS>(s);
    return DeleteKeyOn(s, key, FromWide(subKey));
}

// Simulated Windows: registry keys and values, with write access that can be denied per root.
#include "platform/sim/areas/registry.h"

#include "platform/sim/win_files.h"

namespace sim::detail {

namespace {
RegistryState g_registry;

const DWORD kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

bool IsRoot(HKEY key) {
    return (uintptr_t)key >= (uintptr_t)HKEY_CLASSES_ROOT && (uintptr_t)key <= (uintptr_t)HKEY_CURRENT_CONFIG;
}

// The root and full path that a key handle or a root with a subkey names.
bool Locate(HKEY key, LPCSTR subKey, uintptr_t* root, std::string* path) {
    std::string base;
    if (IsRoot(key)) {
        *root = (uintptr_t)key;
    } else {
        Object* object = FindHandle((HANDLE)key);
        if (!object || object->kind != Kind::Key) return false;
        *root = (uintptr_t)object->root;
        base = object->keyPath;
    }
    std::string sub = subKey ? subKey : "";
    *path = base.empty() ? sub : (sub.empty() ? base : base + "\\" + sub);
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
        sofar = sofar.empty() ? part : sofar + "\\" + part;
        auto id = std::make_pair((uintptr_t)root, Upper(sofar));
        if (!g_registry.keys.count(id)) g_registry.keys[id] = Key{sofar, {}};
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
}

void ResetRegistry() {
    g_registry = RegistryState();
    MakeKey(HKEY_CURRENT_USER, "Software");
    MakeKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
}

}  // namespace sim::detail

using namespace sim::detail;

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    Scope s = Enter("RegOpenKeyExA", {Ptr(key), Str(subKey), Num(options), Num(access), Ptr(result)});
    if (s.fail) return Injected<LSTATUS>(s);
    uintptr_t root;
    std::string path;
    if (!Locate(key, subKey, &root, &path)) return Done(s, (LSTATUS)ERROR_INVALID_HANDLE);
    if (!FindKey(root, path)) return Done(s, (LSTATUS)ERROR_FILE_NOT_FOUND);
    if ((access & kWriteRights) && g_registry.denied.count(root)) return Done(s, (LSTATUS)ERROR_ACCESS_DENIED);
    Object object;
    object.kind = Kind::Key;
    object.owner = Current().pid;
    object.root = (HKEY)root;
    object.keyPath = path;
    *result = (HKEY)AddHandle(object);
    return Done(s, (LSTATUS)ERROR_SUCCESS);
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    Scope s = Enter("RegCloseKey", {Ptr(key)});
    if (s.fail) return Injected<LSTATUS>(s);
    Object* object = FindHandle((HANDLE)key);
    if (!object || object->kind != Kind::Key) return Done(s, (LSTATUS)ERROR_INVALID_HANDLE);
    DropHandle((HANDLE)key);
    return Done(s, (LSTATUS)ERROR_SUCCESS);
}

LSTATUS WINAPI SHDeleteKeyA(HKEY key, LPCSTR subKey) {
    Scope s = Enter("SHDeleteKeyA", {Ptr(key), Str(subKey)});
    if (s.fail) return Injected<LSTATUS>(s);
    uintptr_t root;
    std::string path;
    if (!Locate(key, subKey, &root, &path)) return Done(s, (LSTATUS)ERROR_INVALID_HANDLE);
    if (path.empty() || !FindKey(root, path)) return Done(s, (LSTATUS)ERROR_FILE_NOT_FOUND);
    if (g_registry.denied.count(root)) return Done(s, (LSTATUS)ERROR_ACCESS_DENIED);
    std::string upper = Upper(path);
    for (auto it = g_registry.keys.begin(); it != g_registry.keys.end();) {
        const std::string& p = it->first.second;
        bool below = it->first.first == root &&
                     (p == upper ||
                      (p.size() > upper.size() && p.compare(0, upper.size(), upper) == 0 && p[upper.size()] == '\\'));
        it = below ? g_registry.keys.erase(it) : std::next(it);
    }
    return Done(s, (LSTATUS)ERROR_SUCCESS);
}

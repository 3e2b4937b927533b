// Simulated Windows: registry keys and values, with write access that can be denied per root.
#include <set>

#include "platform/sim/sim_state.h"

namespace sim {
namespace detail {

namespace {
// The spelling of the first creation is kept for reading back, while lookups go through the
// upper-case map key. Adding "Software" and then "SOFTWARE" leaves one key, spelled "Software".
struct Key {
    std::string path;
    std::map<std::string, std::pair<std::string, std::string>> values;  // upper name -> (name, data)
};
// Keyed by root and upper-case path.
std::map<std::pair<uintptr_t, std::string>, Key> g_keys;
// Denial is held per root and not per key, so one entry covers the whole tree below that root.
std::set<uintptr_t> g_denied;

// A single one of these bits in the requested access is enough to make an open count as a write.
const DWORD kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

// The predefined roots have consecutive handle values, so a numeric range check tells them from
// handles made by AddHandle.
bool IsRoot(HKEY key) {
    return (uintptr_t)key >= (uintptr_t)HKEY_CLASSES_ROOT && (uintptr_t)key <= (uintptr_t)HKEY_CURRENT_CONFIG;
}

// The root and full path that a key handle or a root with a subkey names.
bool Locate(HKEY key, LPCSTR subKey, uintptr_t* root, std::string* path) {
    std::string base;
    if (IsRoot(key)) {
        *root = (uintptr_t)key;
    } else {
        // A handle that is closed or belongs to another kind of object fails here, before the path
        // is written.
        Object* object = FindHandle((HANDLE)key);
        if (!object || object->kind != Kind::Key) return false;
        *root = (uintptr_t)object->root;
        base = object->keyPath;
    }
    // A null subkey and an empty one both name the key itself. Base "A" with subkey "B" gives
    // "A\B".
    std::string sub = subKey ? subKey : "";
    *path = base.empty() ? sub : (sub.empty() ? base : base + "\\" + sub);
    return true;
}

Key* FindKey(uintptr_t root, const std::string& path) {
    // The empty path is the root itself, which exists without a map entry. The placeholder is
    // shared by all roots, so nothing root-specific may be stored in it.
    if (path.empty()) {
        static Key rootKey;
        return &rootKey;
    }
    auto it = g_keys.find({root, Upper(path)});
    return it == g_keys.end() ? nullptr : &it->second;
}
}  // namespace

void ResetRegistry() {
    g_keys.clear();
    g_denied.clear();
    sim::AddKey(HKEY_CURRENT_USER, "Software");
    sim::AddKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
}

}  // namespace detail

using namespace detail;

// Creates each missing level on the way down: "A\B\C" stores "A", "A\B" and "A\B\C". Levels that
// already exist keep their spelling and values.
void AddKey(HKEY root, const std::string& path) {
    std::string sofar;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('\\', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        sofar = sofar.empty() ? part : sofar + "\\" + part;
        auto id = std::make_pair((uintptr_t)root, Upper(sofar));
        if (!g_keys.count(id)) g_keys[id] = Key{sofar, {}};
        // Needed to end the walk: npos + 1 wraps to 0, which would start the path again.
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
}

void SetValue(HKEY root, const std::string& path, const std::string& name, const std::string& data) {
    AddKey(root, path);
    // AddKey has made the key, so this indexing finds it. A name that differs only in case
    // replaces both the earlier spelling and the data.
    g_keys[{(uintptr_t)root, Upper(path)}].values[Upper(name)] = {name, data};
}

bool KeyExists(HKEY root, const std::string& path) {
    return g_keys.count({(uintptr_t)root, Upper(path)}) != 0;
}

void DenyWrite(HKEY root) {
    g_denied.insert((uintptr_t)root);
}

}  // namespace sim

using namespace sim::detail;

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    Scope s = Enter("RegOpenKeyExA", {Ptr(key), Str(subKey), Num(options), Num(access), Ptr(result)});
    if (s.fail) return Injected<LSTATUS>(s);
    uintptr_t root;
    std::string path;
    if (!Locate(key, subKey, &root, &path)) return Done(s, (LSTATUS)ERROR_INVALID_HANDLE);
    if (!FindKey(root, path)) return Done(s, (LSTATUS)ERROR_FILE_NOT_FOUND);
    // Checked after existence, so a missing key under a denied root still reports not found. Opens
    // that ask for no write right succeed there.
    if ((access & kWriteRights) && g_denied.count(root)) return Done(s, (LSTATUS)ERROR_ACCESS_DENIED);
    // The handle holds the root and full path, not a pointer to the Key, so deleting the key
    // leaves nothing dangling and Locate can append a further subkey.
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
    // A bare root is refused as not found, which keeps a null or empty subkey from clearing
    // everything under it.
    if (path.empty() || !FindKey(root, path)) return Done(s, (LSTATUS)ERROR_FILE_NOT_FOUND);
    if (g_denied.count(root)) return Done(s, (LSTATUS)ERROR_ACCESS_DENIED);
    std::string upper = Upper(path);
    // The whole map is scanned because a subtree need not be contiguous: "A B" sorts between "A"
    // and "A\X".
    for (auto it = g_keys.begin(); it != g_keys.end();) {
        const std::string& p = it->first.second;
        // The backslash test keeps siblings with a common prefix: deleting "A\FOO" takes
        // "A\FOO\BAR" but leaves "A\FOOBAR".
        bool below = it->first.first == root &&
                     (p == upper ||
                      (p.size() > upper.size() && p.compare(0, upper.size(), upper) == 0 && p[upper.size()] == '\\'));
        it = below ? g_keys.erase(it) : std::next(it);
    }
    return Done(s, (LSTATUS)ERROR_SUCCESS);
}

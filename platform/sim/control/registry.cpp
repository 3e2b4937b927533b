// The tests' control of the simulated registry.
#include "platform/sim/areas/registry.h"
#include "platform/sim/sim.h"

namespace sim {

using namespace detail;

void AddKey(HKEY root, const std::string& path) {
    MakeKey(root, path);
}

namespace {
void PutValue(HKEY root, const std::string& path, const std::string& name, DWORD type, const std::string& data) {
    MakeKey(root, path);
    Value& value = Registry().keys[{(uintptr_t)root, Upper(path)}].values[Upper(name)];
    value.name = name;
    value.type = type;
    value.data = data;
}
}  // namespace

void SetValue(HKEY root, const std::string& path, const std::string& name, const std::string& data) {
    PutValue(root, path, name, REG_SZ, data);
}

void SetDwordValue(HKEY root, const std::string& path, const std::string& name, DWORD data) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += (char)((data >> (8 * i)) & 0xFF);
    PutValue(root, path, name, REG_DWORD, bytes);
}

bool KeyExists(HKEY root, const std::string& path) {
    uintptr_t at = (uintptr_t)root;
    std::string leads = path;
    return FollowKeyLinks(&at, &leads, false) && Registry().keys.count({at, Upper(leads)}) != 0;
}

void AddKeyLink(HKEY root, const std::string& path, HKEY targetRoot, const std::string& targetPath) {
    auto id = std::make_pair((uintptr_t)root, Upper(path));
    if (Registry().keys.count(id)) NotSimulated("a registry link made in place of a key: " + path);
    size_t cut = path.rfind('\\');
    if (cut != std::string::npos) MakeKey(root, path.substr(0, cut));
    Key link;
    link.path = path;
    link.link = true;
    link.linkRoot = (uintptr_t)targetRoot;
    link.linkPath = targetPath;
    Registry().keys[id] = link;
}

bool IsKeyLink(HKEY root, const std::string& path) {
    auto it = Registry().keys.find({(uintptr_t)root, Upper(path)});
    return it != Registry().keys.end() && it->second.link;
}

void DenyWrite(HKEY root) {
    Registry().denied.insert((uintptr_t)root);
}

}  // namespace sim

// The tests' control of the simulated registry.
#include "platform/sim/areas/registry.h"
#include "platform/sim/sim.h"

namespace sim {

using namespace detail;

void AddKey(HKEY root, const std::string& path) {
    MakeKey(root, path);
}

void SetValue(HKEY root, const std::string& path, const std::string& name, const std::string& data) {
    MakeKey(root, path);
    Registry().keys[{(uintptr_t)root, Upper(path)}].values[Upper(name)] = {name, data};
}

bool KeyExists(HKEY root, const std::string& path) {
    return Registry().keys.count({(uintptr_t)root, Upper(path)}) != 0;
}

void DenyWrite(HKEY root) {
    Registry().denied.insert((uintptr_t)root);
}

}  // namespace sim

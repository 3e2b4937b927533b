// The registry area of the simulated machine: keys and values, with write access that can be
// denied per root. Shared with the tests' control. Not for tests.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/sim/core/core.h"
#include "platform/sim/win_registry.h"

namespace sim::detail {

struct Key {
    std::string path;
    std::map<std::string, std::pair<std::string, std::string>> values;  // upper name -> (name, data)
};
struct RegistryState {
    std::map<std::pair<uintptr_t, std::string>, Key> keys;  // by root and upper-case path
    std::set<uintptr_t> denied;                             // roots whose writes fail
};
RegistryState& Registry();

// The key and every key on the way to it.
void MakeKey(HKEY root, const std::string& path);

// The standard keys of a fresh machine, nothing denied.
void ResetRegistry();

}  // namespace sim::detail

// The registry area of the simulated machine: keys, values and links, with write access that can
// be denied per root. Shared with the tests' control. Not for tests.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/sim/core/core.h"
#include "platform/sim/win_registry.h"

namespace sim::detail {

// A value: REG_SZ holds its text in UTF-8, any other type its bytes as they are.
struct Value {
    std::string name;
    DWORD type = REG_SZ;
    std::string data;
};
struct Key {
    std::string path;
    std::map<std::string, Value> values;  // by upper-case name
    // A link: a key of its own, without subkeys or values of its own, that leads to another key
    // (which need not exist), the way opening a path through it goes on.
    bool link = false;
    uintptr_t linkRoot = 0;
    std::string linkPath;
};
struct RegistryState {
    std::map<std::pair<uintptr_t, std::string>, Key> keys;  // by root and upper-case path
    std::set<uintptr_t> denied;                             // roots whose writes fail
};
RegistryState& Registry();

// The key and every key on the way to it.
void MakeKey(HKEY root, const std::string& path);

// Where a path of a root leads: every link on the way followed, the last part's too unless
// openLink. The keys before the offset plain are known to be no links. False for a loop of links.
bool FollowKeyLinks(uintptr_t* root, std::string* path, bool openLink, size_t plain = 0);

// NtDeleteKey, which ntdll exports to GetProcAddress.
LONG WINAPI SimNtDeleteKey(HANDLE key);

// The standard keys of a fresh machine, nothing denied.
void ResetRegistry();

}  // namespace sim::detail

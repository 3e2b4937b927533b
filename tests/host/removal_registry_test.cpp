// The per-user key and the installed-programs entry: each goes when it can, neither counts, and the
// maker's own key stays.
#include <functional>
#include <string>
#include <vector>

#include "tests/host/installation.h"

namespace {

using namespace installation;

struct Case {
    const char* name;
    std::function<void(Parts&)> lay;
    std::function<void()> arrange;
    bool userKeyStays;
    bool entryStays;
};

void Nothing() {}
void AsInstalled(Parts&) {}

const Case kCases[] = {
    {"both present", AsInstalled, Nothing, false, false},
    {"no maker key at all", [](Parts& p) { p.makerKey = p.userKey = false; }, Nothing, false, false},
    {"maker key without the product's subkey", [](Parts& p) { p.userKey = false; }, Nothing, false, false},
    {"per-user key not writable", AsInstalled, [] { sim::DenyWrite(HKEY_CURRENT_USER); }, true, false},
    {"no write access to HKEY_LOCAL_MACHINE", AsInstalled, [] { sim::DenyWrite(HKEY_LOCAL_MACHINE); }, false, true},
    {"installed-programs entry missing", [](Parts& p) { p.entry = false; }, Nothing, false, false},
    {"both subkey deletions fail", AsInstalled, [] { sim::FailCall("SHDeleteKeyA", 0, ERROR_ACCESS_DENIED, 0); }, true,
     true},
    {"both key opens fail", AsInstalled, [] { sim::FailCall("RegOpenKeyExA", 0, ERROR_ACCESS_DENIED, 0); }, true, true},
};

TEST(RegistryRemoval, ResultsNeverCount) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Folders f;
        Parts parts;
        c.lay(parts);
        LayOutFree(f, parts);
        sim::AddKey(HKEY_CURRENT_USER, kMakerKey + "\\Brushwick");
        c.arrange();

        EXPECT_EQ(0, RemoveProduct());

        bool hadUserKey = parts.userKey;
        EXPECT_EQ(hadUserKey && c.userKeyStays, sim::KeyExists(HKEY_CURRENT_USER, kUserKey));
        EXPECT_EQ(parts.entry && c.entryStays, sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
        EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, kMakerKey + "\\Brushwick"));
        EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, kOtherEntryKey));
        EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
        // The files went regardless.
        EXPECT_FALSE(sim::Exists(f.MenuMaker()));
        EXPECT_FALSE(sim::Exists(f.FilesMaker()));
        ExpectHandlesClosed();
    }
}

// A subkey is deleted only in a key that opened, and only the product's subkey.
TEST(RegistryRemoval, MissingPerUserKeyIsNotDeletedBlindly) {
    Parts parts;
    parts.makerKey = parts.userKey = false;
    LayOutFree(Folders(), parts);
    RemoveProduct();
    const std::vector<std::string> trace = {
        "RegOpenKeyExA(HKCU, Software\\Kestrune, 0, 2)",
        "RegOpenKeyExA(HKLM, Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall, 0, 131103)",
        "RegOpenKeyExA(key, Orlavex Free Image Editor, 8, 196633)",
        "RegCloseKey(key)",
        "SHDeleteKeyA(key, Orlavex Free Image Editor)",
        "RegCloseKey(key)",
    };
    EXPECT_EQ(trace, Trace({"RegOpenKeyExA", "SHDeleteKeyA", "RegCloseKey"}));
    EXPECT_FALSE(sim::KeyExists(HKEY_CURRENT_USER, kMakerKey)) << "nothing is created";
}

// Left empty by the product's subkey, the maker's key still stays: it is the maker's.
TEST(RegistryRemoval, MakersKeyStaysEvenWhenEmpty) {
    LayOutFree();
    RemoveProduct();
    EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, kMakerKey));
    EXPECT_FALSE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey));
    const std::vector<std::string> deletes = {"SHDeleteKeyA(key, Orlavex)",
                                              "SHDeleteKeyA(key, Orlavex Free Image Editor)"};
    EXPECT_EQ(deletes, Trace({"SHDeleteKeyA"}));
}

}  // namespace

// The per-user key and the installed-programs entry: each goes when it can, neither counts, and the
// maker's own key stays.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim_user.h"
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
    {"both subkey deletions fail", AsInstalled, [] { sim::FailCall("SHDeleteKeyW", 0, ERROR_ACCESS_DENIED, 0); }, true,
     true},
    {"both key opens fail", AsInstalled, [] { sim::FailCall("RegOpenKeyExW", 0, ERROR_ACCESS_DENIED, 0); }, true, true},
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

        EXPECT_EQ(kRemoved, RemoveProduct());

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
        // The entry is searched before anything is deleted, its parent kept open until it goes.
        "RegOpenKeyExW(HKLM, Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall, 0, KEY_READ|KEY_WRITE)",
        "RegOpenKeyExW(key, Orlavex Free Image Editor, REG_OPTION_OPEN_LINK, KEY_READ|DELETE)",
        "RegCloseKey(key)",
        "RegOpenKeyExW(HKCU, Software\\Kestrune, 0, KEY_SET_VALUE)",
        "SHDeleteKeyW(key, Orlavex Free Image Editor)",
        "RegCloseKey(key)",
    };
    EXPECT_EQ(trace, Trace({"RegOpenKeyExW", "SHDeleteKeyW", "RegCloseKey"}));
    EXPECT_FALSE(sim::KeyExists(HKEY_CURRENT_USER, kMakerKey)) << "nothing is created";
}

// Registry links below the per-user key go as links, the key after them. Whatever keeps a link
// from going, or a key from being searched to its end, keeps the whole key; what a link points to
// always stays, and none of it counts.
const std::string kVendorKey = "Software\\Brushwick";

void LinkToVendor(const std::string& below) {
    sim::AddKeyLink(HKEY_CURRENT_USER, kUserKey + below, HKEY_CURRENT_USER, kVendorKey);
}

struct LinkCase {
    const char* name;
    std::function<void()> arrange;
    bool userKeyGoes;
};

const LinkCase kLinkCases[] = {
    {"a link below a subkey", [] { LinkToVendor("\\Recent\\Brushwick"); }, true},
    // Each removed link's place is taken by the next key: none of them may be passed over.
    {"links side by side with keys after them",
     [] {
         LinkToVendor("\\A");
         LinkToVendor("\\B");
         LinkToVendor("\\Recent\\C");
         sim::AddKey(HKEY_CURRENT_USER, kUserKey + "\\Z");
         LinkToVendor("\\Z\\D");
     },
     true},
    {"a link to another root's key",
     [] {
         sim::AddKeyLink(HKEY_CURRENT_USER, kUserKey + "\\Entry", HKEY_LOCAL_MACHINE, kOtherEntryKey);
         sim::AddKey(HKEY_LOCAL_MACHINE, kOtherEntryKey + "\\Components");
     },
     true},
    // Any program of the user can write to the per-user key: it is searched right before its own
    // deletion, not before the files went.
    {"a link put in while the files go",
     [] { sim::BeforeCall("SHFileOperationW", 1, [] { LinkToVendor("\\Recent\\Brushwick"); }); }, true},
    {"a link that leads nowhere",
     [] { sim::AddKeyLink(HKEY_CURRENT_USER, kUserKey + "\\Old", HKEY_CURRENT_USER, "Software\\Gone"); }, true},
    {"the link cannot be deleted",
     [] {
         LinkToVendor("\\Recent\\Brushwick");
         sim::FailCall("NtDeleteKey", 0, (LONG)0xC0000022, 0);
     },
     false},
    {"the link's deletion reports success and the link stays",
     [] {
         LinkToVendor("\\Recent\\Brushwick");
         sim::FailCall("NtDeleteKey", 0, 0, 0);
     },
     false},
    {"ntdll lacks NtDeleteKey",
     [] {
         LinkToVendor("\\Recent\\Brushwick");
         sim::HideExport("NtDeleteKey");
     },
     false},
    {"a subkey that cannot be told from a link",
     [] {
         LinkToVendor("\\Recent\\Brushwick");
         sim::FailCall("RegQueryValueExW", 2, ERROR_ACCESS_DENIED, 0);
     },
     false},
    {"a search of subkeys breaks off",
     [] {
         LinkToVendor("\\Z");
         sim::FailCall("RegEnumKeyExW", 2, ERROR_NOT_ENOUGH_MEMORY, 0);
     },
     false},
    // Gone from the key between its listing and its opening.
    {"a subkey that does not open as itself",
     [] {
         LinkToVendor("\\Z");
         sim::FailCall("RegOpenKeyExW", 3, ERROR_FILE_NOT_FOUND, 0);
     },
     false},
    // Another program makes the link again each time it has gone, before the key is listed on:
    // the walk gives up in the end, and far sooner than the program does.
    {"a link made again as fast as it goes",
     [] {
         LinkToVendor("\\Z");
         auto remade = std::make_shared<int>(0);
         sim::BeforeCall("RegEnumKeyExW", 0, [remade] {
             if (*remade < 10000 && !sim::IsKeyLink(HKEY_CURRENT_USER, kUserKey + "\\Z")) {
                 ++*remade;
                 LinkToVendor("\\Z");
             }
         });
     },
     false},
};

TEST(RegistryRemoval, LinksGoAsLinksOrKeepTheKey) {
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.name);
        LayOutFree();
        sim::SetValue(HKEY_CURRENT_USER, kVendorKey + "\\Brushes", "Size", "12");
        c.arrange();

        EXPECT_EQ(kRemoved, RemoveProduct());

        EXPECT_EQ(!c.userKeyGoes, sim::KeyExists(HKEY_CURRENT_USER, kUserKey + "\\Recent"));
        EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, kVendorKey + "\\Brushes"));
        EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, kOtherEntryKey));
        EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey)) << "the entry goes on its own";
        EXPECT_FALSE(sim::Exists(Folders().ProgramFolder()));
        ExpectHandlesClosed();
    }
}

// The per-user key itself a link: it goes as a link or stays, and the shell's delete never goes
// through it into the vendor's key.
struct UserKeyLinkCase {
    const char* name;
    std::function<void()> arrange;
    bool linkStays;
};

const UserKeyLinkCase kUserKeyLinkCases[] = {
    {"removed as a link", Nothing, false},
    {"its deletion fails", [] { sim::FailCall("NtDeleteKey", 0, (LONG)0xC0000022, 0); }, true},
    // Only the simulation's fault makes this; Wine cannot be made to, so no table row has it.
    {"its deletion reports success and it stays", [] { sim::FailCall("NtDeleteKey", 0, 0, 0); }, true},
};

TEST(RegistryRemoval, PerUserKeyALinkGoesAsALinkOrStays) {
    for (const UserKeyLinkCase& c : kUserKeyLinkCases) {
        SCOPED_TRACE(c.name);
        Parts parts;
        parts.userKey = false;
        LayOutFree(Folders(), parts);
        sim::SetValue(HKEY_CURRENT_USER, kVendorKey + "\\Brushes", "Size", "12");
        sim::AddKeyLink(HKEY_CURRENT_USER, kUserKey, HKEY_CURRENT_USER, kVendorKey);
        c.arrange();

        EXPECT_EQ(0, RemoveProduct());

        EXPECT_EQ(c.linkStays, sim::IsKeyLink(HKEY_CURRENT_USER, kUserKey));
        EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, kVendorKey + "\\Brushes"));
        EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey)) << "the entry goes on its own";
        ExpectHandlesClosed();
    }
}

// The installed-programs entry holding a link: the link goes, the entry after it, the other
// product's entry stays.
TEST(RegistryRemoval, EntryHoldingALinkGoesAsALink) {
    LayOutFree();
    sim::AddKey(HKEY_LOCAL_MACHINE, kOtherEntryKey + "\\Components");
    sim::AddKeyLink(HKEY_LOCAL_MACHINE, kEntryKey + "\\Related", HKEY_LOCAL_MACHINE, kOtherEntryKey);

    EXPECT_EQ(kRemoved, RemoveProduct());

    EXPECT_FALSE(sim::IsKeyLink(HKEY_LOCAL_MACHINE, kEntryKey + "\\Related"));
    EXPECT_FALSE(sim::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(sim::KeyExists(HKEY_LOCAL_MACHINE, kOtherEntryKey + "\\Components"));
    ExpectHandlesClosed();
}

// Left empty by the product's subkey, the maker's key still stays: it is the maker's.
TEST(RegistryRemoval, MakersKeyStaysEvenWhenEmpty) {
    LayOutFree();
    RemoveProduct();
    EXPECT_TRUE(sim::KeyExists(HKEY_CURRENT_USER, kMakerKey));
    EXPECT_FALSE(sim::KeyExists(HKEY_CURRENT_USER, kUserKey));
    const std::vector<std::string> deletes = {"SHDeleteKeyW(key, Orlavex)",
                                              "SHDeleteKeyW(key, Orlavex Free Image Editor)"};
    EXPECT_EQ(deletes, Trace({"SHDeleteKeyW"}));
}

}  // namespace

#include "tests/tables/removal_table.h"

#include "removal/removal.h"
#include "tests/product/product.h"
#include "tests/tables/machine.h"

#define UNINSTALL "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
#define FREE_ENTRY UNINSTALL "Orlavex Free Image Editor"
#define PLUS_ENTRY UNINSTALL "Orlavex Plus Image Editor"
#define MENU "Programs\\Kestrune\\Orlavex\\"
#define FILES "ProgramFiles\\Kestrune\\Orlavex\\"

namespace {

// A Free installation as its installer leaves it, and things of the machine's, the maker's and
// other products' around every installation (tests/product/installation.inc).
const std::vector<std::string> kInstallation = product::Entries(product::Part::Free);
const std::vector<std::string> kNeighbours = product::Entries(product::Part::Neighbour);

// Everything a row lays out lies below one of these, which the Wine run removes between rows.
const std::vector<std::string> kTops = {
    "Desktop\\Brushwick Sketch Pad.lnk",
    "Desktop\\Orlavex Free Image Editor (old).lnk",
    "Desktop\\Orlavex Free Image Editor.lnk",
    "Desktop\\Brushwick notes.txt",
    "Programs\\Orlavex Free Image Editor.lnk",
    "Programs\\Kestrune\\",
    "Programs\\Brushwick\\",
    "ProgramFiles\\Kestrune\\",
    "ProgramFiles\\Brushwick\\",
    "ProgramFiles\\Orlavex\\",
    "HKCU\\Software\\Kestrune\\",
    "HKCU\\Software\\Brushwick\\",
    FREE_ENTRY "\\",
    PLUS_ENTRY "\\",
    UNINSTALL "Brushwick Sketch Pad\\",
};

const std::vector<std::string> kPlus = product::Entries(product::Part::Plus);
// An entry of that name is taken for the Plus edition whether it is a file or a folder.
std::vector<std::string> PlusAsFolder() {
    std::vector<std::string> entries;
    for (const std::string& entry : kPlus)
        entries.push_back(entry == FILES "OrlavexPlus.exe" ? entry + "\\plus.dat" : entry);
    return entries;
}
const std::vector<std::string> kPlusAsFolder = PlusAsFolder();
const std::vector<std::string> kFreeOwnParts = {
    "Desktop\\Orlavex Free Image Editor.lnk",
    "Programs\\Orlavex Free Image Editor.lnk",
    MENU "Orlavex Free Image Editor.lnk",
    FILES "OrlavexFree.exe",
    FILES "UninstallFree.exe",
    FREE_ENTRY "\\",
};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using product::Below;

bool BelowAny(const std::string& entry, const std::vector<std::string>& tops) {
    for (const std::string& top : tops)
        if (Below(entry, top)) return true;
    return false;
}

// What the Free edition shares with the Plus edition stays with it: all but its own parts.
std::vector<std::string> SharedWithPlus() {
    std::vector<std::string> shared;
    for (const std::string& entry : kInstallation)
        if (!BelowAny(entry, kFreeOwnParts)) shared.push_back(entry);
    return shared;
}
const std::vector<std::string> kSharedWithPlus = SharedWithPlus();

// Told before anything goes: every part of the product stays, and whatever the row laid out in it.
const std::vector<std::string> kWholeProduct = Join(kInstallation, {MENU "*", FILES "*"});

const char kFileLinkOnWine[] =
    "Wine does not mark a file link and cannot remove it as a link; it is told by where it leads before anything "
    "goes, and the whole product stays";
const char kFolderLinkOnWine[] =
    "Wine cannot remove a folder link (RemoveDirectoryW fails with 145): its removal is tried before anything else "
    "goes, and the whole product stays";

const char kNowhereLinksOnWine[] =
    "Wine lists no link that leads nowhere and cannot remove one: the check cannot see them, the rest goes in "
    "order, and the folder that holds them stays, with what comes after it in the order, and the error box (in "
    "the program folder, only the emptied folder: the uninstaller and the entry have gone together)";

// ---- Keys in number and depth (the rows are at the end of the table).
#define USER_KEY "HKCU\\Software\\Kestrune\\Orlavex\\"
const char kVendorKey[] = "HKCU\\Software\\Brushwick\\";
const char kVendorValue[] = "HKCU\\Software\\Brushwick\\Brushes:Size";

// A plug-in cache in the per-user key: plugins keys below Plugins, each with presets keys of its own.
std::vector<std::string> PluginCache(int plugins, int presets) {
    std::vector<std::string> keys;
    for (int i = 0; i < plugins; ++i) {
        std::string plugin = USER_KEY "Plugins\\Filter " + std::to_string(i) + "\\";
        keys.push_back(plugin);
        for (int j = 0; j < presets; ++j) keys.push_back(plugin + "Preset " + std::to_string(j) + "\\");
    }
    return keys;
}

// The per-user key's tree as installed, in keys: the key itself and each key below it.
int InstalledUserKeys() {
    std::vector<std::string> keys;
    for (const std::string& entry : kInstallation) {
        if (!Below(entry, USER_KEY)) continue;
        std::string key = entry.substr(0, entry.find(':'));
        if (key.back() != '\\') key += '\\';
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return (int)keys.size();
}

// A plug-in cache that makes the per-user key's tree exactly keys keys (Plugins one of them).
std::vector<std::string> UserKeyTreeOf(int keys) {
    return PluginCache(keys - InstalledUserKeys() - 1, 0);
}

// Deep\d\d...: levels keys, one in the other, below the per-user key.
std::string DeepKey(int levels) {
    std::string key = USER_KEY "Deep\\";
    for (int i = 1; i < levels; ++i) key += "d\\";
    return key;
}

// A file at the bottom of levels folders, one in the other, each name 40 characters long.
std::string DeepTree(int levels) {
    std::string path = FILES "Deep";
    for (int i = 1; i <= levels; ++i) {
        std::string number = std::to_string(100 + i).substr(1);
        path += "\\level" + number + "_" + std::string(32, 'x');
    }
    return path + "\\bottom.txt";
}

const std::vector<RemovalRow> kRows = {
    Row("full"),
    Row("plus").Extra(kPlus).Kept(kSharedWithPlus),
    // A Free file in use keeps every Free file, the way back among them.
    Row("plus, the Free executable held open")
        .Extra(kPlus)
        .Held(FILES "OrlavexFree.exe")
        .Kept(kWholeProduct)
        .ErrorBox(),
    Row("plus, the Free edition's parts already gone").Extra(kPlus).Absent(kFreeOwnParts).Kept(kSharedWithPlus),
    Row("plus as a folder named like its executable").Extra(kPlusAsFolder).Kept(kSharedWithPlus),
    Row("plus as a folder, the Free edition's parts already gone")
        .Extra(kPlusAsFolder)
        .Absent(kFreeOwnParts)
        .Kept(kSharedWithPlus),
    Row("another product of the maker's kept")
        .Extra({"Programs\\Kestrune\\Pictoral\\Pictoral.lnk", "Programs\\Kestrune\\Kestrune on the Web.url",
                "ProgramFiles\\Kestrune\\Pictoral\\Pictoral.exe", "ProgramFiles\\Kestrune\\Readme.txt",
                "HKCU\\Software\\Kestrune\\Pictoral:Theme"}),
    // One entry of someone else's in a maker folder keeps it, whatever kind of name it has.
    Row("Start-menu maker folder: another product's folder")
        .Extra({"Programs\\Kestrune\\Brushwick\\Brushwick Sketch Pad.lnk"}),
    Row("Start-menu maker folder: a shortcut with an extension").Extra({"Programs\\Kestrune\\Kestrune on the web.url"}),
    Row("Start-menu maker folder: a file without an extension").Extra({"Programs\\Kestrune\\README"}),
    Row("Start-menu maker folder: an empty folder with an extension").Extra({"Programs\\Kestrune\\Tools.old\\"}),
    Row("Start-menu maker folder: an empty folder without one").Extra({"Programs\\Kestrune\\Tools\\"}),
    Row("Start-menu maker folder: a name starting with a dot").Extra({"Programs\\Kestrune\\.directory"}),
    Row("program-files maker folder: another product's folder")
        .Extra({"ProgramFiles\\Kestrune\\Brushwick\\Brushwick.exe"}),
    Row("program-files maker folder: a file with an extension").Extra({"ProgramFiles\\Kestrune\\license.txt"}),
    Row("program-files maker folder: a file without an extension").Extra({"ProgramFiles\\Kestrune\\LICENSE"}),
    Row("program-files maker folder: a name starting with a dot").Extra({"ProgramFiles\\Kestrune\\.lock"}),
    // ".." and more is a name like any other, not the folder above.
    Row("Start-menu maker folder: a name starting with two dots").Extra({"Programs\\Kestrune\\..lock"}),
    Row("program-files maker folder: a name starting with two dots").Extra({"ProgramFiles\\Kestrune\\..lock"}),
    // The user removed parts before uninstalling: what is gone already is no failure.
    Row("Start-menu maker folder already gone").Absent({"Programs\\Kestrune\\"}),
    Row("program-files maker folder already gone").Absent({"ProgramFiles\\Kestrune\\"}),
    Row("both product folders already gone").Absent({MENU, FILES}),
    Row("shortcuts and keys already gone")
        .Absent({"Desktop\\Orlavex Free Image Editor.lnk", "Programs\\Orlavex Free Image Editor.lnk",
                 "HKCU\\Software\\Kestrune\\Orlavex\\", FREE_ENTRY "\\"}),
    Row("nothing of the product left").Absent(kInstallation),
    // A file held without delete sharing is told before anything goes: the whole product stays.
    Row("a file in the program folder held open").Held(FILES "Orlavex.ini").Kept(kWholeProduct).ErrorBox(),
    Row("a shortcut in the Start-menu folder held open")
        .Held(MENU "Orlavex Free Image Editor.lnk")
        .Kept(kWholeProduct)
        .ErrorBox(),
    Row("the desktop shortcut held open").Held("Desktop\\Orlavex Free Image Editor.lnk").Kept(kWholeProduct).ErrorBox(),
    // Deletion allowed cannot be told in advance: the file goes once its holder lets go, but its
    // folder was still there when the shell was done with it. That failure ends the removal:
    // nothing after it in the order goes, the program folder and the way back included.
    Row("a shortcut in the Start-menu folder held open with delete sharing")
        .Held(MENU "Orlavex Help.lnk", true)
        .Kept({MENU, FILES "*", "HKCU\\Software\\Kestrune\\Orlavex\\*", FREE_ENTRY "\\*"})
        .ErrorBox(),
    // The product's own files go although they are read-only.
    Row("read-only shortcuts outside the product's folders")
        .ReadOnly({"Desktop\\Orlavex Free Image Editor.lnk", "Programs\\Orlavex Free Image Editor.lnk"}),
    Row("read-only files in the product's folders")
        .ReadOnly({MENU "Orlavex Free Image Editor.lnk", FILES "OrlavexFree.exe", FILES "UninstallFree.exe",
                   FILES "license.txt"}),
    // A folder's read-only mark (which tools and folder customisation set) keeps no folder of the
    // product's, and no maker's folder left empty.
    Row("read-only product and maker folders")
        .ReadOnly({MENU, FILES, FILES "Help\\", "Programs\\Kestrune\\", "ProgramFiles\\Kestrune\\"}),
    Row("plus, every file of the Free edition's read-only")
        .Extra(kPlus)
        .ReadOnly({"Desktop\\Orlavex Free Image Editor.lnk", "Programs\\Orlavex Free Image Editor.lnk",
                   MENU "Orlavex Free Image Editor.lnk", FILES "OrlavexFree.exe", FILES "UninstallFree.exe"})
        .Kept(kSharedWithPlus),
    // Links are removed as links before a tree goes to the shell; what they point to stays.
    Row("a folder link in the program folder to another product's folder")
        .Link(FILES "Brushwick\\", "ProgramFiles\\Brushwick\\")
        .OnWine(kFolderLinkOnWine, kWholeProduct, true),
    Row("a folder link in the Start-menu folder back to the maker folder")
        .Link(MENU "Kestrune\\", "Programs\\Kestrune\\")
        .OnWine(kFolderLinkOnWine, kWholeProduct, true),
    Row("a folder named ..cache in the program folder holding a folder link to another product's folder")
        .Inside({FILES "..cache\\"})
        .Link(FILES "..cache\\Brushwick\\", "ProgramFiles\\Brushwick\\")
        .OnWine(kFolderLinkOnWine, kWholeProduct, true),
    Row("a folder link deep in the program folder")
        .Link(FILES "samples\\more\\", "ProgramFiles\\Brushwick\\")
        .OnWine(kFolderLinkOnWine, kWholeProduct, true),
    Row("a file link in the program folder to another product's file")
        .Link(FILES "Brushwick.exe", "ProgramFiles\\Brushwick\\Brushwick.exe")
        .OnWine(kFileLinkOnWine, kWholeProduct, true),
    // A shortcut of the product that is a link to someone's file: the link may go, never the file.
    Row("the desktop shortcut a file link to another product's notes")
        .Extra({"Desktop\\Brushwick notes.txt"})
        .Absent({"Desktop\\Orlavex Free Image Editor.lnk"})
        .Link("Desktop\\Orlavex Free Image Editor.lnk", "Desktop\\Brushwick notes.txt")
        .OnWine("Wine does not mark a file link, and DeleteFileW on it would delete the notes; told by where it "
                "leads, the link is not ours: it stays, untold",
                {"Desktop\\Orlavex Free Image Editor.lnk"},
                false),
    // Read-only is not ours to clear on a link (Windows keeps a read-only link; Wine shows the
    // target's attributes, and the link is left as one leading elsewhere) nor on a folder that
    // has the name of a product file.
    Row("a read-only desktop shortcut that is a file link to another product's notes")
        .Extra({"Desktop\\Brushwick notes.txt"})
        .Absent({"Desktop\\Orlavex Free Image Editor.lnk"})
        .Link("Desktop\\Orlavex Free Image Editor.lnk", "Desktop\\Brushwick notes.txt")
        .ReadOnly({"Desktop\\Orlavex Free Image Editor.lnk"})
        .Kept({"Desktop\\Orlavex Free Image Editor.lnk"}),
    // A product file that is another name of a user's file (a hard link): the attributes are the
    // file's, every name's. Writable, the product's name goes and the user's stays as it was;
    // read-only, clearing the mark to delete our name would clear it for the user's too: the file
    // is kept and told before anything goes.
    Row("a product file that is a hard link to a user's palette")
        .Extra({"ProgramFiles\\Brushwick\\palette.pal"})
        .HardLink(FILES "Brushes\\palette.pal", "ProgramFiles\\Brushwick\\palette.pal"),
    Row("a product file that is a hard link to a user's read-only palette")
        .Extra({"ProgramFiles\\Brushwick\\palette.pal"})
        .HardLink(FILES "Brushes\\palette.pal", "ProgramFiles\\Brushwick\\palette.pal")
        .ReadOnly({"ProgramFiles\\Brushwick\\palette.pal"})
        .Kept(kWholeProduct)
        .ErrorBox(),
    Row("plus, a read-only folder named like the Free executable")
        .Extra(Join(kPlus, {FILES "OrlavexFree.exe\\"}))
        .Absent({FILES "OrlavexFree.exe"})
        .ReadOnly({FILES "OrlavexFree.exe\\"})
        .Kept(kSharedWithPlus),
    // A product folder that is itself a link, or reached through the maker's folder link, is not ours
    // to delete, and what it points to stays on the machine: told before anything goes, the whole
    // product stays.
    Row("the program folder itself a link")
        .Extra({"ProgramFiles\\Brushwick\\OrlavexFree.exe"})
        .Absent({FILES})
        .Link(FILES, "ProgramFiles\\Brushwick\\")
        .Kept(kWholeProduct)
        .ErrorBox(),
    Row("the maker's program-files folder a link")
        .Extra({"ProgramFiles\\Brushwick\\Orlavex\\OrlavexFree.exe"})
        .Absent({"ProgramFiles\\Kestrune\\"})
        .Link("ProgramFiles\\Kestrune\\", "ProgramFiles\\Brushwick\\")
        .Kept(kWholeProduct)
        .ErrorBox(),
    // Registry links are removed as links before the shell deletes a key, which goes through them;
    // what they point to stays, keys and values. The keys' results never count.
    Row("the per-user key a registry link to another vendor's key")
        .Extra({"HKCU\\Software\\Brushwick\\Brushes:Size"})
        .Absent({"HKCU\\Software\\Kestrune\\Orlavex\\"})
        .Link("HKCU\\Software\\Kestrune\\Orlavex\\", "HKCU\\Software\\Brushwick\\"),
    Row("a registry link two levels below the per-user key")
        .Extra({"HKCU\\Software\\Brushwick\\Brushes:Size"})
        .Link("HKCU\\Software\\Kestrune\\Orlavex\\Recent\\Brushwick\\", "HKCU\\Software\\Brushwick\\"),
    Row("the installed-programs entry a registry link to another product's entry")
        .Extra({UNINSTALL "Brushwick Sketch Pad\\Components:Main"})
        .Absent({FREE_ENTRY "\\"})
        .Link(FREE_ENTRY "\\", UNINSTALL "Brushwick Sketch Pad\\"),
    // Where a link leads is its whole final path: the file it points to has the same name and a
    // path of the same length, in another product's folder beside ours.
    Row("a file link in the program folder to a like-named file beside it")
        .Extra({"ProgramFiles\\Kestrune\\Pictora\\shared.dll"})
        .Link(FILES "shared.dll", "ProgramFiles\\Kestrune\\Pictora\\shared.dll")
        .OnWine("Wine does not mark a file link; it leads to a path as long as its own, elsewhere: told before "
                "anything goes, and the whole product stays",
                kWholeProduct,
                true),
    // Names outside the code page: the walk names them exactly, the shell deletes them.
    Row("names outside the code page in the product's folders")
        .Inside({MENU "Справка.lnk", MENU "帮助\\", MENU "帮助\\说明.txt", FILES "Зеркало.dll", FILES "插件\\",
                 FILES "插件\\滤镜.flt"}),
    // Names Win32 rewrites, at any depth: the shell's delete names an entry by its plain path and
    // fails on such a name, so each goes first by its exact "\\?\" path, a folder with all in it,
    // and the shell deletes the rest. Wine's final path drops a trailing dot or blank: a part so
    // shortened names an entry of the same folder, never one outside.
    Row("a file named aux.txt in the program folder").Inside({FILES "aux.txt"}),
    Row("a file named con in the program folder").Inside({FILES "con"}),
    Row("a folder whose name ends in a dot in the program folder")
        .Inside({FILES "Extras.\\", FILES "Extras.\\extra.flt"}),
    Row("a file whose name ends in a dot in the program folder").Inside({FILES "notes."}),
    Row("a file whose name ends in a blank in the program folder").Inside({FILES "readme "}),
    Row("device names below the program folder: Help\\con, Data\\aux.txt, a folder Data\\nul, Data\\Brushes\\com1.abr")
        .Inside({FILES "Help\\con", FILES "Data\\aux.txt", FILES "Data\\nul\\", FILES "Data\\nul\\inside.txt",
                 FILES "Data\\Brushes\\com1.abr", FILES "Data\\Brushes\\soft.abr"}),
    Row("devices numbered with a superscript digit below the program folder: com\u00B9.txt, Data\\LPT\u00B3")
        .Inside({FILES "com\u00B9.txt", FILES "Data\\LPT\u00B3", FILES "Data\\lpt4.txt"}),
    Row("trailing dots and blanks below the program folder: Data\\Extras., Help\\notes., Help\\readme ")
        .Inside(
            {FILES "Data\\Extras.\\", FILES "Data\\Extras.\\extra.flt", FILES "Help\\notes.", FILES "Help\\readme "}),
    Row("a device name and a trailing dot in the Start-menu folder")
        .Inside({MENU "Tools\\prn.lnk", MENU "Tools.\\", MENU "Tools.\\Help.lnk"}),
    // Links with such names are removed as links by their exact names; Wine cannot remove them.
    Row("a folder link named outside the code page in the program folder")
        .Link(FILES "Зеркало\\", "ProgramFiles\\Brushwick\\")
        .OnWine(kFolderLinkOnWine, kWholeProduct, true),
    Row("a file link named outside the code page in the program folder")
        .Link(FILES "插件.dll", "ProgramFiles\\Brushwick\\Brushwick.exe")
        .OnWine(kFileLinkOnWine, kWholeProduct, true),
    Row("a folder link whose name ends in a dot in the program folder")
        .Link(FILES "Extras.\\", "ProgramFiles\\Brushwick\\")
        .OnWine(kFolderLinkOnWine, kWholeProduct, true),
    Row("a file link named con in the program folder")
        .Link(FILES "con", "ProgramFiles\\Brushwick\\Brushwick.exe")
        .OnWine(kFileLinkOnWine, kWholeProduct, true),
    // Links that lead nowhere: to a name that is not there, to themselves, round in a loop. Windows
    // lists each as a link, and it is removed as a link with everything else. Wine 8 lists none of
    // them and opens none (not found; a loop ERROR_CANT_RESOLVE_FILENAME), so nothing can tell them
    // before anything goes, and their folder cannot be removed: it stays with the error box.
    Row("a dangling link, a link to itself and a loop of two links in the program folder")
        .Link(FILES "Presets.dat", FILES "missing.dat")
        .Link(FILES "itself.dat", FILES "itself.dat")
        .Link(FILES "loop a.dat", FILES "loop b.dat")
        .Link(FILES "loop b.dat", FILES "loop a.dat")
        .OnWine(kNowhereLinksOnWine, {FILES}, true),
    // The same in the Start-menu folder, which goes before the way back: on Wine it stays, and
    // everything after it in the order.
    Row("a dangling link, a link to itself and a loop of two links in the Start-menu folder")
        .Link(MENU "Presets.lnk", MENU "missing.lnk")
        .Link(MENU "itself.lnk", MENU "itself.lnk")
        .Link(MENU "loop a.lnk", MENU "loop b.lnk")
        .Link(MENU "loop b.lnk", MENU "loop a.lnk")
        .OnWine(kNowhereLinksOnWine, {MENU, FILES "*", USER_KEY "*", FREE_ENTRY "\\*"}, true),
    // Lengths: the walk's paths have no MAX_PATH limit, and what the shell's MAX_PATH buffers cannot
    // name goes first by its exact path.
    Row("a folder of MAX_PATH - 5 characters in the program folder")
        .Inside({FILES "{255}\\", FILES "{255}\\abcd", FILES "{255}\\a file past MAX_PATH.txt"}),
    Row("a tree deeper than MAX_PATH in the program folder")
        .Inside({FILES "{200}\\a.txt", FILES "{200}\\{400}\\b.txt", FILES "{200}\\{400}\\{600}\\deep.txt"}),
    Row("paths of about 460 characters in the program folder")
        .Inside({FILES "Presets\\{230}\\{460}", FILES "Presets\\{230}\\{300}\\{460}"}),
    Row("a tree 60 levels deep in the program folder, about 2,500 characters").Inside({DeepTree(60)}),
    // The narrow forms list a key named "\u03c3" as "s", which opens the plain key beside it: every key
    // is named in the wide forms, and the link is found.
    Row("a registry link named sigma beside a plain key named s below the per-user key")
        .Extra({"HKCU\\Software\\Brushwick\\Brushes:Size"})
        .Inside({"HKCU\\Software\\Kestrune\\Orlavex\\s\\"})
        .Link("HKCU\\Software\\Kestrune\\Orlavex\\\u03c3\\", "HKCU\\Software\\Brushwick\\"),
    // Plain keys, however many, are searched to their end and go: the walk bounds only the links it
    // removes (against one made again as fast as it goes), never the keys it opens.
    Row("a per-user key tree of exactly 4,096 keys").Inside(UserKeyTreeOf(4096)),
    Row("a per-user key tree of 4,097 keys").Inside(UserKeyTreeOf(4097)),
    Row("a plug-in cache of 5,000 subkeys in the per-user key").Inside(PluginCache(5000, 0)),
    Row("a plug-in cache of 10,000 keys in the per-user key: 100 plug-ins of 99 presets").Inside(PluginCache(100, 99)),
    // A key is a link only when, opened as itself, it holds a REG_LINK value SymbolicLinkValue; a
    // value of another type by that name is an ordinary value, and the key is searched and goes.
    Row("the per-user key holding an ordinary value named SymbolicLinkValue (REG_SZ), a registry link below it")
        .Extra({kVendorValue})
        .Inside({"HKCU\\Software\\Kestrune\\Orlavex:SymbolicLinkValue"})
        .Link(USER_KEY "Recent\\Brushwick\\", kVendorKey),
    Row("a subkey of the per-user key holding an ordinary value named SymbolicLinkValue (REG_DWORD)")
        .Inside({USER_KEY "Plugins:SymbolicLinkValue (REG_DWORD)"}),
    // The longest name a key can have is listed whole and opened, and the link in it found.
    Row("a subkey of the per-user key named with 255 characters, a registry link in it")
        .Extra({kVendorValue})
        .Link(USER_KEY + std::string(255, 'x') + "\\Brushwick\\", kVendorKey),
    // Windows nests keys at most 512 levels deep: such a tree is searched to its bottom. Wine nests
    // them deeper, and a walk on through those levels would outgrow its stack: past 512 levels the
    // tree is kept whole. (The simulation makes it too, as Wine does.)
    Row("a key tree 500 levels deep below the per-user key, a registry link at its bottom")
        .Extra({kVendorValue})
        .Link(DeepKey(500) + "Brushwick\\", kVendorKey),
    Row("a key tree 5,000 levels deep below the per-user key, a registry link at its bottom")
        .Extra({kVendorValue})
        .Link(DeepKey(5000) + "Brushwick\\", kVendorKey)
        .Kept({USER_KEY "*"}),
};

bool StartsWith(const std::string& s, const std::string& start) {
    return s.compare(0, start.size(), start) == 0;
}

// Whether keeping stay keeps entry: stay itself, a folder or key that holds it, or with "\\*" all
// below a folder.
bool Stays(const std::string& entry, const std::string& stay) {
    if (stay.size() > 1 && stay.compare(stay.size() - 2, 2, "\\*") == 0) {
        std::string folder = stay.substr(0, stay.size() - 1);
        return Below(entry, folder) || Below(folder, entry);
    }
    return Below(stay, entry);
}

bool IsRegistry(const std::string& entry) {
    return StartsWith(entry, "HKCU\\") || StartsWith(entry, "HKLM\\");
}

// A file or folder entry as a path on this machine, without a trailing backslash.
std::string PathOf(const std::string& entry) {
    return product::PathOf(entry, machine::ProgramsFolder(), machine::ProgramFilesFolder(), machine::DesktopFolder());
}

struct KeyEntry {
    HKEY root;
    std::string key, value;
    DWORD type = REG_SZ;
};
const std::string kDwordMark = " (REG_DWORD)";
KeyEntry KeyOf(const std::string& entry) {
    KeyEntry out;
    out.root = StartsWith(entry, "HKCU\\") ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    std::string rest = entry.substr(5);
    size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        out.value = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
    }
    size_t mark = out.value.size() - kDwordMark.size();
    if (out.value.size() > kDwordMark.size() && out.value.compare(mark, std::string::npos, kDwordMark) == 0) {
        out.value.resize(mark);
        out.type = REG_DWORD;
    }
    if (!rest.empty() && rest.back() == '\\') rest.pop_back();
    out.key = rest;
    return out;
}

bool Make(const std::string& entry) {
    if (IsRegistry(entry)) {
        KeyEntry k = KeyOf(entry);
        return machine::MakeKey(k.root, k.key, k.value, k.type);
    }
    return entry.back() == '\\' ? machine::MakeFolder(PathOf(entry)) : machine::MakeFile(PathOf(entry));
}

bool There(const std::string& entry) {
    if (IsRegistry(entry)) {
        KeyEntry k = KeyOf(entry);
        return machine::KeyThere(k.root, k.key, k.value);
    }
    return machine::Exists(PathOf(entry));
}

}  // namespace

const std::vector<RemovalRow>& RemovalRows() {
    return kRows;
}

std::vector<std::string> RunRemovalRow(const RemovalRow& row,
                                       const std::function<void()>& beforeRemoval,
                                       bool wineValues) {
    std::vector<std::string> misfits;
    for (const std::string& top : kTops) {
        if (IsRegistry(top))
            machine::RemoveKeyOnFresh(KeyOf(top).root, KeyOf(top).key);
        else
            machine::RemoveOnFresh(PathOf(top));
    }
    std::string why;
    if (!machine::Fresh(&why)) return {"set-up: " + why};

    std::vector<std::string> laidOut;
    for (const std::string& entry : kInstallation)
        if (!BelowAny(entry, row.absent)) laidOut.push_back(entry);
    laidOut = Join(Join(Join(laidOut, kNeighbours), row.extra), row.inside);
    for (const std::string& entry : laidOut) {
        // Never lay out what the Wine run would not clean up.
        if (!BelowAny(entry, kTops)) return {"set-up: " + entry + " lies below none of the table's tops"};
        if (!Make(entry)) return {"set-up: could not make " + entry};
    }

    for (const auto& link : row.links) {
        if (!BelowAny(link.first, kTops)) return {"set-up: " + link.first + " lies below none of the table's tops"};
        bool folder = link.first.back() == '\\';
        bool made = IsRegistry(link.first) ? machine::MakeKeyLink(KeyOf(link.first).root, KeyOf(link.first).key,
                                                                  KeyOf(link.second).root, KeyOf(link.second).key)
                    : folder               ? machine::MakeFolderLink(PathOf(link.first), PathOf(link.second))
                                           : machine::MakeFileLink(PathOf(link.first), PathOf(link.second));
        if (!made) return {"set-up: could not make the link " + link.first};
        laidOut.push_back(link.first);
    }
    for (const auto& name : row.hardLinks) {
        if (!CreateHardLinkA(PathOf(name.first).c_str(), PathOf(name.second).c_str(), NULL))
            return {"set-up: could not make the hard link " + name.first};
        laidOut.push_back(name.first);
    }
    // After the links, so that a link can be made read-only itself. What shows read-only then (Wine
    // shows no folder so) must still show it if it stays.
    std::vector<std::string> shownReadOnly;
    for (const std::string& entry : row.readOnly) {
        if (!SetFileAttributesA(PathOf(entry).c_str(), FILE_ATTRIBUTE_READONLY))
            return {"set-up: could not make " + entry + " read-only"};
        if (GetFileAttributesA(PathOf(entry).c_str()) & FILE_ATTRIBUTE_READONLY) shownReadOnly.push_back(entry);
    }

    int hold = 0;
    if (!row.held.empty() && (hold = machine::Hold(PathOf(row.held), row.heldSharesDelete)) == 0)
        return {"set-up: could not hold " + row.held + " open"};
    if (beforeRemoval) beforeRemoval();
    RemovalOutcome outcome = RemoveProduct();
    if (hold) machine::Release(hold);

    bool wine = wineValues && row.wineWhy;
    bool failure = wine ? row.wineFailure : row.failure;
    if ((outcome != 0) != failure)
        misfits.push_back(std::string("outcome ") + std::to_string(outcome) + ", expected " +
                          (failure ? "non-zero (the error box)" : "0 (the success box)"));
    std::vector<std::string> stays = Join(Join(kNeighbours, row.extra), wine ? row.wineKept : row.kept);
    for (const std::string& entry : laidOut) {
        bool staysExpected = false;
        for (const std::string& stay : stays) staysExpected = staysExpected || Stays(entry, stay);
        if (There(entry) != staysExpected) misfits.push_back((staysExpected ? "missing: " : "still there: ") + entry);
    }
    // What stays keeps its attributes.
    for (const std::string& entry : shownReadOnly) {
        DWORD attributes = GetFileAttributesA(PathOf(entry).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY))
            misfits.push_back("no longer read-only: " + entry);
    }
    return misfits;
}

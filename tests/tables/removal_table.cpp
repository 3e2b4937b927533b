#include "tests/tables/removal_table.h"

#include "removal/removal.h"
#include "tests/tables/machine.h"

#define UNINSTALL "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
#define FREE_ENTRY UNINSTALL "Orlavex Free Image Editor"
#define PLUS_ENTRY UNINSTALL "Orlavex Plus Image Editor"
#define MENU "Programs\\Kestrune\\Orlavex\\"
#define FILES "ProgramFiles\\Kestrune\\Orlavex\\"

namespace {

// A Free installation as its installer leaves it.
const std::vector<std::string> kInstallation = {
    "Desktop\\Orlavex Free Image Editor.lnk",
    "Programs\\Orlavex Free Image Editor.lnk",
    "Programs\\Kestrune\\",
    MENU,
    MENU "Orlavex Free Image Editor.lnk",
    MENU "Orlavex Help.lnk",
    "ProgramFiles\\Kestrune\\",
    FILES,
    FILES "Help\\",
    FILES "Help\\index.html",
    FILES "license.txt",
    FILES "Orlavex.ini",
    FILES "OrlavexFree.exe",
    FILES "samples\\",
    FILES "UninstallFree.exe",
    "HKCU\\Software\\Kestrune\\Orlavex\\",
    "HKCU\\Software\\Kestrune\\Orlavex:Version",
    "HKCU\\Software\\Kestrune\\Orlavex:LastFolder",
    "HKCU\\Software\\Kestrune\\Orlavex\\Recent:File1",
    FREE_ENTRY "\\",
    FREE_ENTRY ":DisplayName",
    FREE_ENTRY ":UninstallString",
};

// Things of the machine's, the maker's and other products' around every installation.
const std::vector<std::string> kNeighbours = {
    "Desktop\\Brushwick Sketch Pad.lnk",
    "Desktop\\Orlavex Free Image Editor (old).lnk",
    "Programs\\Brushwick\\Brushwick Sketch Pad.lnk",
    "ProgramFiles\\Brushwick\\Brushwick.exe",
    "ProgramFiles\\Orlavex\\stray.txt",   // the product's word outside the maker's folder
    "HKCU\\Software\\Kestrune:Language",  // the maker's key stays in every case
    "HKCU\\Software\\Brushwick:Theme",
    UNINSTALL "Brushwick Sketch Pad:DisplayName",
};

// Everything a row lays out lies below one of these, which the Wine run removes between rows.
const std::vector<std::string> kTops = {
    "Desktop\\Brushwick Sketch Pad.lnk",
    "Desktop\\Orlavex Free Image Editor (old).lnk",
    "Desktop\\Orlavex Free Image Editor.lnk",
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

const std::vector<std::string> kPlus = {
    FILES "OrlavexPlus.exe",
    MENU "Orlavex Plus Image Editor.lnk",
    PLUS_ENTRY ":DisplayName",
};
// An entry of that name is taken for the Plus edition whether it is a file or a folder.
const std::vector<std::string> kPlusAsFolder = {
    FILES "OrlavexPlus.exe\\plus.dat",
    MENU "Orlavex Plus Image Editor.lnk",
    PLUS_ENTRY ":DisplayName",
};
const std::vector<std::string> kFreeOwnParts = {
    "Desktop\\Orlavex Free Image Editor.lnk",
    "Programs\\Orlavex Free Image Editor.lnk",
    MENU "Orlavex Free Image Editor.lnk",
    FILES "OrlavexFree.exe",
    FILES "UninstallFree.exe",
    FREE_ENTRY "\\",
};
// What the Free edition shares with the Plus edition stays with it.
const std::vector<std::string> kSharedWithPlus = {
    MENU "Orlavex Help.lnk",
    FILES "Help\\index.html",
    FILES "license.txt",
    FILES "Orlavex.ini",
    FILES "samples\\",
    "HKCU\\Software\\Kestrune\\Orlavex:Version",
    "HKCU\\Software\\Kestrune\\Orlavex:LastFolder",
    "HKCU\\Software\\Kestrune\\Orlavex\\Recent:File1",
};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<RemovalRow> kRows = {
    {"full", {}, {}, {}, "", false, false},
    {"plus", kPlus, {}, kSharedWithPlus, "", false, false},
    // What fails with the Plus edition present is not counted: the shared parts stay anyway.
    {"plus, the Free executable held open",
     kPlus,
     {},
     Join(kSharedWithPlus, {FILES "OrlavexFree.exe"}),
     FILES "OrlavexFree.exe",
     false,
     false},
    {"plus, the Free edition's parts already gone", kPlus, kFreeOwnParts, kSharedWithPlus, "", false, false},
    {"plus as a folder named like its executable", kPlusAsFolder, {}, kSharedWithPlus, "", false, false},
    {"plus as a folder, the Free edition's parts already gone", kPlusAsFolder, kFreeOwnParts, kSharedWithPlus, "",
     false, false},
    {"another product of the maker's kept",
     {"Programs\\Kestrune\\Pictoral\\Pictoral.lnk", "Programs\\Kestrune\\Kestrune on the Web.url",
      "ProgramFiles\\Kestrune\\Pictoral\\Pictoral.exe", "ProgramFiles\\Kestrune\\Readme.txt",
      "HKCU\\Software\\Kestrune\\Pictoral:Theme"},
     {},
     {},
     "",
     false,
     false},
    // One entry of someone else's in a maker folder keeps it, whatever kind of name it has.
    {"Start-menu maker folder: another product's folder",
     {"Programs\\Kestrune\\Brushwick\\Brushwick Sketch Pad.lnk"},
     {},
     {},
     "",
     false,
     false},
    {"Start-menu maker folder: a shortcut with an extension",
     {"Programs\\Kestrune\\Kestrune on the web.url"},
     {},
     {},
     "",
     false,
     false},
    {"Start-menu maker folder: a file without an extension", {"Programs\\Kestrune\\README"}, {}, {}, "", false, false},
    {"Start-menu maker folder: an empty folder with an extension",
     {"Programs\\Kestrune\\Tools.old\\"},
     {},
     {},
     "",
     false,
     false},
    {"Start-menu maker folder: an empty folder without one", {"Programs\\Kestrune\\Tools\\"}, {}, {}, "", false, false},
    {"Start-menu maker folder: a name starting with a dot",
     {"Programs\\Kestrune\\.directory"},
     {},
     {},
     "",
     false,
     false},
    {"program-files maker folder: another product's folder",
     {"ProgramFiles\\Kestrune\\Brushwick\\Brushwick.exe"},
     {},
     {},
     "",
     false,
     false},
    {"program-files maker folder: a file with an extension",
     {"ProgramFiles\\Kestrune\\license.txt"},
     {},
     {},
     "",
     false,
     false},
    {"program-files maker folder: a file without an extension",
     {"ProgramFiles\\Kestrune\\LICENSE"},
     {},
     {},
     "",
     false,
     false},
    {"program-files maker folder: a name starting with a dot",
     {"ProgramFiles\\Kestrune\\.lock"},
     {},
     {},
     "",
     false,
     false},
    // The user removed parts before uninstalling: what is gone already is no failure.
    {"Start-menu maker folder already gone", {}, {"Programs\\Kestrune\\"}, {}, "", false, false},
    {"program-files maker folder already gone", {}, {"ProgramFiles\\Kestrune\\"}, {}, "", false, false},
    {"both product folders already gone", {}, {MENU, FILES}, {}, "", false, false},
    {"shortcuts and keys already gone",
     {},
     {"Desktop\\Orlavex Free Image Editor.lnk", "Programs\\Orlavex Free Image Editor.lnk",
      "HKCU\\Software\\Kestrune\\Orlavex\\", FREE_ENTRY "\\"},
     {},
     "",
     false,
     false},
    {"nothing of the product left", {}, kInstallation, {}, "", false, false},
    // A held file stops its folder's deletion at that file: the shell deletes in sorted order.
    {"a file in the program folder held open",
     {},
     {},
     {FILES "Orlavex.ini", FILES "OrlavexFree.exe", FILES "samples\\", FILES "UninstallFree.exe"},
     FILES "Orlavex.ini",
     false,
     true},
    {"a shortcut in the Start-menu folder held open",
     {},
     {},
     {MENU "Orlavex Free Image Editor.lnk", MENU "Orlavex Help.lnk"},
     MENU "Orlavex Free Image Editor.lnk",
     false,
     true},
    // Deletion allowed: everything goes, the file once its holder lets go, but the folder was
    // still there when the shell was done with it.
    // The product's own files go although they are read-only.
    {"read-only shortcuts outside the product's folders",
     {},
     {},
     {},
     "",
     false,
     false,
     {"Desktop\\Orlavex Free Image Editor.lnk", "Programs\\Orlavex Free Image Editor.lnk"}},
    {"read-only files in the product's folders",
     {},
     {},
     {},
     "",
     false,
     false,
     {MENU "Orlavex Free Image Editor.lnk", FILES "OrlavexFree.exe", FILES "UninstallFree.exe", FILES "license.txt"}},
    {"plus, every file of the Free edition's read-only",
     kPlus,
     {},
     kSharedWithPlus,
     "",
     false,
     false,
     {"Desktop\\Orlavex Free Image Editor.lnk", "Programs\\Orlavex Free Image Editor.lnk",
      MENU "Orlavex Free Image Editor.lnk", FILES "OrlavexFree.exe", FILES "UninstallFree.exe"}},
    // Links are removed as links before a tree goes to the shell; what they point to stays.
    {"a folder link in the program folder to another product's folder",
     {},
     {},
     {},
     "",
     false,
     false,
     {},
     {{FILES "Brushwick\\", "ProgramFiles\\Brushwick\\"}},
     "Wine cannot remove a folder link (RemoveDirectoryA fails with 145): the tree is kept whole and counted",
     {FILES "*"},
     true},
    {"a folder link in the Start-menu folder back to the maker folder",
     {},
     {},
     {},
     "",
     false,
     false,
     {},
     {{MENU "Kestrune\\", "Programs\\Kestrune\\"}},
     "Wine cannot remove a folder link (RemoveDirectoryA fails with 145): the tree is kept whole and counted",
     {MENU "*"},
     true},
    {"a folder link deep in the program folder",
     {},
     {},
     {},
     "",
     false,
     false,
     {},
     {{FILES "samples\\more\\", "ProgramFiles\\Brushwick\\"}},
     "Wine cannot remove a folder link (RemoveDirectoryA fails with 145): the tree is kept whole and counted",
     {FILES "*"},
     true},
    // A product folder that is itself a link goes as a link only, and what it points to stays on the
    // machine: always the error box.
    {"the program folder itself a link",
     {"ProgramFiles\\Brushwick\\OrlavexFree.exe"},
     {FILES},
     {},
     "",
     false,
     true,
     {},
     {{FILES, "ProgramFiles\\Brushwick\\"}},
     "Wine cannot remove a folder link (RemoveDirectoryA fails with 145): the link stays",
     {FILES},
     true},
    // Through the maker's folder link the product folder is not ours to delete, and the maker's
    // folder is not empty: the link stays, on both.
    {"the maker's program-files folder a link",
     {"ProgramFiles\\Brushwick\\Orlavex\\OrlavexFree.exe"},
     {"ProgramFiles\\Kestrune\\"},
     {"ProgramFiles\\Kestrune\\"},
     "",
     false,
     true,
     {},
     {{"ProgramFiles\\Kestrune\\", "ProgramFiles\\Brushwick\\"}}},
    {"a file link in the program folder to another product's file",
     {},
     {},
     {},
     "",
     false,
     false,
     {},
     {{FILES "Brushwick.exe", "ProgramFiles\\Brushwick\\Brushwick.exe"}},
     "Wine does not mark a file link (0x20) and cannot remove it as a link; it is told by where it leads, and "
     "its tree is kept whole and counted",
     {FILES "*"},
     true},
    {"a file in the program folder held open with delete sharing", {}, {}, {FILES}, FILES "Orlavex.ini", true, true},
};

bool StartsWith(const std::string& s, const std::string& start) {
    return s.compare(0, start.size(), start) == 0;
}

// The entry itself or anything below it: a folder or key holds what starts with it, a key its
// values.
bool Below(const std::string& entry, const std::string& top) {
    if (entry == top) return true;
    if (top.back() != '\\') return false;
    size_t colon = entry.find(':');
    std::string container = colon == std::string::npos ? entry : entry.substr(0, colon) + "\\";
    return StartsWith(container, top);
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

bool BelowAny(const std::string& entry, const std::vector<std::string>& tops) {
    for (const std::string& top : tops)
        if (Below(entry, top)) return true;
    return false;
}

bool IsRegistry(const std::string& entry) {
    return StartsWith(entry, "HKCU\\") || StartsWith(entry, "HKLM\\");
}

// A file or folder entry as a path on this machine, without a trailing backslash.
std::string PathOf(const std::string& entry) {
    size_t cut = entry.find('\\');
    std::string base = entry.substr(0, cut), rest = entry.substr(cut + 1);
    if (!rest.empty() && rest.back() == '\\') rest.pop_back();
    std::string folder = base == "Programs"       ? machine::ProgramsFolder()
                         : base == "ProgramFiles" ? machine::ProgramFilesFolder()
                                                  : machine::DesktopFolder();
    return rest.empty() ? folder : folder + "\\" + rest;
}

struct KeyEntry {
    HKEY root;
    std::string key, value;
};
KeyEntry KeyOf(const std::string& entry) {
    KeyEntry out;
    out.root = StartsWith(entry, "HKCU\\") ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    std::string rest = entry.substr(5);
    size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        out.value = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
    }
    if (!rest.empty() && rest.back() == '\\') rest.pop_back();
    out.key = rest;
    return out;
}

bool Make(const std::string& entry) {
    if (IsRegistry(entry)) {
        KeyEntry k = KeyOf(entry);
        return machine::MakeKey(k.root, k.key, k.value);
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
            machine::ForgetKey(KeyOf(top).root, KeyOf(top).key);
        else
            machine::Forget(PathOf(top));
    }
    std::string why;
    if (!machine::Fresh(&why)) return {"set-up: " + why};

    std::vector<std::string> laidOut;
    for (const std::string& entry : kInstallation)
        if (!BelowAny(entry, row.absent)) laidOut.push_back(entry);
    laidOut = Join(Join(laidOut, kNeighbours), row.extra);
    for (const std::string& entry : laidOut) {
        // Never lay out what the Wine run would not clean up.
        if (!BelowAny(entry, kTops)) return {"set-up: " + entry + " lies below none of the table's tops"};
        if (!Make(entry)) return {"set-up: could not make " + entry};
    }

    for (const std::string& entry : row.readOnly)
        if (!SetFileAttributesA(PathOf(entry).c_str(), FILE_ATTRIBUTE_READONLY))
            return {"set-up: could not make " + entry + " read-only"};
    for (const auto& link : row.links) {
        if (!BelowAny(link.first, kTops)) return {"set-up: " + link.first + " lies below none of the table's tops"};
        bool folder = link.first.back() == '\\';
        if (!(folder ? machine::MakeFolderLink(PathOf(link.first), PathOf(link.second))
                     : machine::MakeFileLink(PathOf(link.first), PathOf(link.second))))
            return {"set-up: could not make the link " + link.first};
        laidOut.push_back(link.first);
    }

    int hold = 0;
    if (!row.held.empty() && (hold = machine::Hold(PathOf(row.held), row.heldSharesDelete)) == 0)
        return {"set-up: could not hold " + row.held + " open"};
    if (beforeRemoval) beforeRemoval();
    int outcome = RemoveProduct();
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
    return misfits;
}

// What the simulated machine records of what happened, and the choices of behaviour it offers
// where platforms differ: shared by the areas that fill them in and the tests' control that
// reads and sets them. The call log's own record is the core's (Call); a shell request, a start
// and a box are kept with their call in it.
#pragma once

#include <string>
#include <vector>

#include "platform/sim/sim_windows.h"

namespace sim {

// The order in which a search returns entries: the platform's usual one ("." and ".." first, then
// names sorted case-insensitively), or the reverse of it (dots last), which some file systems give.
enum class SearchOrder { DotsFirstSorted, Reversed };

// How links behave. Windows (the default, as documented): both kinds carry
// FILE_ATTRIBUTE_REPARSE_POINT (folder link 0x410, file link 0x420); RemoveDirectoryW on a folder
// link and DeleteFileA on a file link remove the link only; DeleteFileA on a folder link fails
// with ERROR_ACCESS_DENIED. Wine 8 (measured): folder links 0x410, but RemoveDirectoryW on them
// fails with ERROR_DIR_NOT_EMPTY and the link stays; file links are not marked (they report what
// they point to) and DeleteFileA on one deletes what it points to, leaving the link.
// Under both, the shell's tree delete goes through a folder link: it deletes the entries of what
// the link points to (that folder itself stays, empty) and then the link.
enum class LinkRules { Windows, Wine };

// How a folder is renamed below which a file is open. Windows (the default, as documented) refuses
// with ERROR_ACCESS_DENIED. Wine 8 (measured) renames it; a handle open below it keeps the old
// place as its final path, and a delete-on-close handle's last close then deletes nothing.
enum class RenameRules { Windows, Wine };

// One shell-delete request as it was passed, for checking its fields.
struct ShellRequest {
    HWND hwnd = nullptr;
    UINT func = 0;
    std::vector<std::string> from;  // the entries of the double-NUL list
    bool toIsNull = true;
    FILEOP_FLAGS flags = 0;
    BOOL anyAborted = FALSE;          // fAnyOperationsAborted as passed
    BOOL anyAbortedReturned = FALSE;  // and as the call left it
    bool mappingsIsNull = true;
    std::string title;
    bool titleIsNull = true;
};

// One CreateProcessA or CreateProcessW call with everything it was given (strings in UTF-8); pointers as whether they
// were NULL, the records they pointed to as copies.
struct Start {
    int parent = 0;
    std::string applicationName;
    bool applicationNameIsNull = true;
    std::string commandLine;
    bool commandLineIsNull = true;
    bool processAttributesIsNull = true;
    SECURITY_ATTRIBUTES processAttributes{};
    bool threadAttributesIsNull = true;
    SECURITY_ATTRIBUTES threadAttributes{};
    BOOL inheritHandles = FALSE;
    DWORD creationFlags = 0;
    bool environmentIsNull = true;
    std::string currentDirectory;
    bool currentDirectoryIsNull = true;
    bool startupInfoIsNull = true;
    STARTUPINFOW startupInfo{};  // CreateProcessA's record has the same layout
    bool processInformationIsNull = true;
    BOOL result = FALSE;
    int child = 0;  // the new process's pid; 0 when none was made
};

struct Box {
    int pid = 0;
    HWND owner = nullptr;
    std::string text;
    bool textIsNull = false;
    std::string caption;
    bool captionIsNull = false;
    UINT style = 0;
    int answer = 0;
};

struct ClassRecord {
    int pid = 0;
    WNDCLASSEXA fields{};  // as passed; the two name pointers are only valid during the call
    std::string name;
    std::string menuName;
    bool menuNameIsNull = true;
    ATOM atom = 0;
};

struct Window {
    HWND hwnd = nullptr;
    int pid = 0;
    // CreateWindowExA's arguments
    DWORD exStyle = 0;
    std::string className;
    std::string title;
    bool titleIsNull = false;
    DWORD style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = nullptr;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    LPVOID param = nullptr;
    // what happened to it
    bool alive = true;
    bool everVisible = false;  // made visible (WS_VISIBLE); nothing else can show a window here
};

// One message as a window procedure received it (sent by the platform or dispatched).
struct Delivery {
    int pid = 0;
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
};

// The wParam of the quit message GetMessageA makes up when a loop would wait for ever (see sim_user.h).
const WPARAM kStallCode = STILL_ACTIVE;

}  // namespace sim

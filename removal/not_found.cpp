// Which last-error values say that a name is not there, so that it is already gone.
#include "removal/tree.h"

bool IsNotFound(DWORD why) {
    return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND;
}

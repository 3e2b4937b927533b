// The "\\?\" form of a path composed below a known folder: every entry named exactly as it is.
#include "removal/tree.h"

size_t ComposePath(WCHAR* out, size_t size, const WCHAR* folder, const WCHAR* below) {
    int length = FormatText(out, size, L"%ls%ls\\%ls", kLongPathPrefix, folder, below);
    return length > 0 ? (size_t)length : 0;
}

// How the removal compares an entry's name with one of the product's.
#include "removal/tree.h"

bool IsSameName(const WCHAR* a, const WCHAR* b) {
    size_t length = wcslen(a);
    return wcslen(b) == length && SameUpToAsciiCase(a, b, length);
}

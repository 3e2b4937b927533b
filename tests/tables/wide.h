// The rows write every name as UTF-8; the file calls take UTF-16. Converted here by hand, the same
// on both builds, so that no code page stands between a row and the names it lays out.
#pragma once

#include <string>

#include "platform/platform.h"

namespace machine {

typedef std::basic_string<WCHAR> WideString;

inline WideString WideOf(const std::string& utf8) {
    WideString out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = (unsigned char)utf8[i];
        int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        unsigned long code = more == 0 ? lead : lead & (0x3F >> more);
        for (++i; more > 0 && i < utf8.size(); --more, ++i) code = (code << 6) | ((unsigned char)utf8[i] & 0x3F);
        if (code >= 0x10000) {
            out += (WCHAR)(0xD800 + ((code - 0x10000) >> 10));
            code = 0xDC00 + ((code - 0x10000) & 0x3FF);
        }
        out += (WCHAR)code;
    }
    return out;
}

inline std::string Utf8Of(const WCHAR* wide) {
    std::string out;
    for (; *wide; ++wide) {
        unsigned long code = (unsigned long)*wide & 0xFFFF;
        if (code >= 0xD800 && code < 0xDC00 && wide[1]) code = 0x10000 + ((code - 0xD800) << 10) + ((*++wide & 0x3FF));
        if (code < 0x80) {
            out += (char)code;
        } else if (code < 0x800) {
            out += (char)(0xC0 | (code >> 6));
            out += (char)(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += (char)(0xE0 | (code >> 12));
            out += (char)(0x80 | ((code >> 6) & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        } else {
            out += (char)(0xF0 | (code >> 18));
            out += (char)(0x80 | ((code >> 12) & 0x3F));
            out += (char)(0x80 | ((code >> 6) & 0x3F));
            out += (char)(0x80 | (code & 0x3F));
        }
    }
    return out;
}

// The "\\?\" form of a full path: every name in it exactly as written.
inline WideString Literal(const std::string& utf8) {
    return WideOf("\\\\?\\" + utf8);
}

}  // namespace machine

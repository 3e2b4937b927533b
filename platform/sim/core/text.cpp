// Simulated Windows: the ANSI code page (1252, as a Western system has it) and UTF-16, against the
// UTF-8 the machine holds its names in.
#include <cstring>

#include "platform/sim/core/core.h"

namespace sim::detail {

namespace {

// Code page 1252's bytes 0x80 to 0x9F; the rest of the upper half is Latin-1 itself. The five
// bytes the code page leaves undefined map to the control characters of the same value.
const char32_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Letters without a byte of their own that Windows best-fits to another letter, as measured
// (the fullwidth forms of ASCII are fitted as a range below).
const struct {
    char32_t letter;
    char fit;
} kBestFits[] = {{0x03C3, 's'}, {0x014D, 'o'}, {0x0101, 'a'}, {0x0142, 'l'}, {0x0151, 'o'},
                 {0x0100, 'A'}, {0x014C, 'O'}, {0x0141, 'L'}, {0x0150, 'O'}};

char32_t FromByte(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : (char32_t)byte;
}

// The byte of a letter, 0 when the code page has none (NUL itself never reaches here).
unsigned char ByteOf(char32_t letter) {
    if (letter < 0x80 || (letter >= 0xA0 && letter <= 0xFF)) return (unsigned char)letter;
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == letter) return (unsigned char)(0x80 + i);
    return 0;
}

char BestFit(char32_t letter) {
    if (letter >= 0xFF01 && letter <= 0xFF5E) return (char)(letter - 0xFF01 + 0x21);
    for (const auto& fit : kBestFits)
        if (fit.letter == letter) return fit.fit;
    return '?';
}

void PutUtf8(char32_t c, std::string* out) {
    if (c < 0x80) {
        *out += (char)c;
    } else if (c < 0x800) {
        *out += (char)(0xC0 | (c >> 6));
        *out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += (char)(0xE0 | (c >> 12));
        *out += (char)(0x80 | ((c >> 6) & 0x3F));
        *out += (char)(0x80 | (c & 0x3F));
    } else {
        *out += (char)(0xF0 | (c >> 18));
        *out += (char)(0x80 | ((c >> 12) & 0x3F));
        *out += (char)(0x80 | ((c >> 6) & 0x3F));
        *out += (char)(0x80 | (c & 0x3F));
    }
}

// The letters of a UTF-8 string; the machine's own names are always well formed.
std::u32string Letters(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char b = (unsigned char)utf8[i];
        int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = (c << 6) | ((unsigned char)utf8[i + k] & 0x3F);
        out += c;
        i += 1 + extra;
    }
    return out;
}

}  // namespace

std::string FromAnsi(LPCSTR text) {
    std::string out;
    for (const char* p = text; p && *p; ++p) PutUtf8(FromByte((unsigned char)*p), &out);
    return out;
}

std::string ToAnsi(const std::string& utf8, bool* exact) {
    std::string out;
    bool allOwn = true;
    for (char32_t c : Letters(utf8)) {
        unsigned char byte = ByteOf(c);
        allOwn = allOwn && byte != 0;
        out += byte ? (char)byte : BestFit(c);
    }
    if (exact) *exact = allOwn;
    return out;
}

std::string FromWide(LPCWSTR text) {
    std::string out;
    for (const WCHAR* p = text; p && *p; ++p) {
        char32_t c = (char32_t)*p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + ((char32_t)p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        PutUtf8(c, &out);
    }
    return out;
}

std::wstring ToWide(const std::string& utf8) {
    std::wstring out;
    for (char32_t c : Letters(utf8)) {
        if (c >= 0x10000) {
            out += (WCHAR)(0xD800 + ((c - 0x10000) >> 10));
            out += (WCHAR)(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += (WCHAR)c;
        }
    }
    return out;
}

}  // namespace sim::detail

using namespace sim::detail;

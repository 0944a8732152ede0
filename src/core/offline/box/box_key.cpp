#include "core/offline/box/box_key.h"

namespace tpos {

namespace {

// One character of a UTF-8 text as a value that sorts like its UTF-16 code units. Bytes that do not
// start a well-formed sequence sort after everything, one byte at a time, so that any byte string
// has exactly one reading and the order stays total.
std::uint32_t nextSortValue(const unsigned char* s, std::size_t size, std::size_t& i) {
    const unsigned char lead = s[i];
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    std::uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0)
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    bool valid = extra > 0;
    for (std::size_t k = 1; valid && k <= extra; ++k) {
        if (i + k >= size || (s[i + k] & 0xC0) != 0x80)
            valid = false;
        else
            cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (!valid) {
        ++i;
        return 0x200000u + lead;
    }
    i += extra + 1;
    // In UTF-16, U+E000..U+FFFF are single units above the surrogates that encode U+10000 and up.
    if (cp >= 0xE000 && cp <= 0xFFFF) return cp + 0x110000u;
    return cp;
}

} // namespace

int compareUtf16Order(const std::string& a, const std::string& b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a.data());
    const auto* y = reinterpret_cast<const unsigned char*>(b.data());
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    std::size_t i = 0;
    // ASCII prefix: one byte is one unit, so plain byte order applies.
    while (i < n && i < m && x[i] == y[i] && x[i] < 0x80)
        ++i;
    std::size_t j = i;
    while (i < n && j < m) {
        const std::uint32_t u = nextSortValue(x, n, i);
        const std::uint32_t v = nextSortValue(y, m, j);
        if (u != v) return u < v ? -1 : 1;
    }
    if (i < n) return 1;
    if (j < m) return -1;
    return 0;
}

} // namespace tpos

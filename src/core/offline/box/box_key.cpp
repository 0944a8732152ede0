#include "core/offline/box/box_key.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tpos {

static_assert(std::endian::native == std::endian::little, "the key order reads words as little-endian");

namespace {

// UTF-8 byte order is code point order. UTF-16 differs in one place: U+E000..U+FFFF (lead bytes
// 0xEE, 0xEF) are single units above the surrogates that encode U+10000 and up (lead bytes
// 0xF0..0xF4). Ranking those two lead bytes above every other byte gives UTF-16 order for valid
// texts, and a total order for any bytes.
unsigned rank(unsigned char byte) {
    return byte == 0xEE || byte == 0xEF ? 0x100u + byte : byte;
}

} // namespace

int compareUtf16Order(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    // Eight bytes at a time to the first difference: keys share long prefixes ("invoices::").
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) {
            i += static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8; // little-endian: lowest byte first
            break;
        }
    }
    while (i < n && a[i] == b[i])
        ++i;
    if (i == n) return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    return rank(static_cast<unsigned char>(a[i])) < rank(static_cast<unsigned char>(b[i])) ? -1 : 1;
}

} // namespace tpos

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tpos {

// A key of a box: an unsigned 32-bit integer or a UTF-8 text of at most 255 bytes.
struct BoxKey {
    bool isText = true;
    std::uint32_t number = 0;
    std::string text;

    static BoxKey ofText(std::string text) { return BoxKey{true, 0, std::move(text)}; }
    static BoxKey ofNumber(std::uint32_t number) { return BoxKey{false, number, {}}; }

    bool operator==(const BoxKey& other) const {
        return isText == other.isText && (isText ? text == other.text : number == other.number);
    }
};

// The order in which a box lists its keys: integer keys first, ascending, then text keys ascending
// by UTF-16 code units (so "item10" < "item9", and U+E000..U+FFFF after supplementary characters).
int compareUtf16Order(const std::string& a, const std::string& b);

// The positions 0..n-1 of `keys` in the box's key order, the positions of equal keys ascending. A
// long list is sorted on up to `threads` threads, as compact records that carry each text key's
// first 24 bytes: most comparisons never reach the keys themselves, which lie all over memory.
std::vector<std::uint32_t> boxKeyOrder(const std::vector<const BoxKey*>& keys, unsigned threads);

struct BoxKeyLess {
    using is_transparent = void;
    bool operator()(const BoxKey& a, const BoxKey& b) const {
        if (a.isText != b.isText) return !a.isText;
        if (!a.isText) return a.number < b.number;
        return compareUtf16Order(a.text, b.text) < 0;
    }
};

} // namespace tpos

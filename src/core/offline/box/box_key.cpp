#include "core/offline/box/box_key.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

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

// A text key as the open's sort sees it: its first 24 bytes as three big-endian words (zero past
// its end), its size and its position in the list.
struct BoxKeySortRecord {
    std::uint64_t words[3];
    std::uint32_t size;
    std::uint32_t at;
};
constexpr std::uint32_t BoxKeySortInlineBytes = sizeof(BoxKeySortRecord::words);

// Two words that differ, in key order: their first differing byte, ranked.
bool rankedWordLess(std::uint64_t x, std::uint64_t y) {
    const int shift = 56 - (std::countl_zero(x ^ y) & ~7);
    return rank(static_cast<unsigned char>(x >> shift)) < rank(static_cast<unsigned char>(y >> shift));
}

// Key order over the records; `keys` is read only when two keys share their first 24 bytes and
// both are longer.
struct BoxKeySortLess {
    const std::vector<const BoxKey*>* keys;
    bool operator()(const BoxKeySortRecord& a, const BoxKeySortRecord& b) const {
        for (int w = 0; w < 3; ++w)
            if (a.words[w] != b.words[w]) return rankedWordLess(a.words[w], b.words[w]);
        // The first 24 bytes, zero-padded, are the same: a key that ends within them is a prefix
        // of the other (or the same key).
        if (a.size != b.size && std::min(a.size, b.size) <= BoxKeySortInlineBytes) return a.size < b.size;
        if (a.size > BoxKeySortInlineBytes) {
            const int byKey = compareUtf16Order((*keys)[a.at]->text, (*keys)[b.at]->text);
            if (byKey != 0) return byKey < 0;
        }
        return a.at < b.at;
    }
};

// Below this many keys one thread sorts them.
constexpr std::size_t ParallelKeySortCount = 1u << 15;

// Sorts `records` in `parts` runs on as many threads, then merges neighbouring runs, each round's
// merges side by side.
void sortKeyRecordsOnThreads(std::vector<BoxKeySortRecord>& records, unsigned parts, BoxKeySortLess less) {
    const std::size_t count = records.size();
    std::vector<std::size_t> bounds;
    for (unsigned part = 0; part <= parts; ++part)
        bounds.push_back(count * part / parts);
    {
        std::vector<std::thread> sorters;
        for (unsigned part = 1; part < parts; ++part)
            sorters.emplace_back([&, part] {
                std::sort(records.begin() + static_cast<std::ptrdiff_t>(bounds[part]),
                          records.begin() + static_cast<std::ptrdiff_t>(bounds[part + 1]), less);
            });
        std::sort(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(bounds[1]), less);
        for (std::thread& sorter : sorters)
            sorter.join();
    }
    std::vector<BoxKeySortRecord> merged(count);
    while (bounds.size() > 2) {
        std::vector<std::size_t> next;
        std::vector<std::thread> mergers;
        std::size_t run = 0;
        for (; run + 2 < bounds.size(); run += 2) {
            const std::size_t from = bounds[run];
            const std::size_t middle = bounds[run + 1];
            const std::size_t to = bounds[run + 2];
            next.push_back(from);
            mergers.emplace_back([&records, &merged, from, middle, to, less] {
                const auto at = [&records](std::size_t i) {
                    return records.begin() + static_cast<std::ptrdiff_t>(i);
                };
                std::merge(at(from), at(middle), at(middle), at(to),
                           merged.begin() + static_cast<std::ptrdiff_t>(from), less);
            });
        }
        if (run + 1 < bounds.size()) { // an odd run left over: carried as it is
            next.push_back(bounds[run]);
            std::copy(records.begin() + static_cast<std::ptrdiff_t>(bounds[run]),
                      records.begin() + static_cast<std::ptrdiff_t>(bounds[run + 1]),
                      merged.begin() + static_cast<std::ptrdiff_t>(bounds[run]));
        }
        next.push_back(count);
        for (std::thread& merger : mergers)
            merger.join();
        records.swap(merged);
        bounds = std::move(next);
    }
}

} // namespace

std::vector<std::uint32_t> boxKeyOrder(const std::vector<const BoxKey*>& keys, unsigned threads) {
    std::vector<std::uint32_t> numbers;
    std::vector<BoxKeySortRecord> texts;
    texts.reserve(keys.size());
    for (std::uint32_t at = 0; at < keys.size(); ++at) {
        const BoxKey& key = *keys[at];
        if (!key.isText) {
            numbers.push_back(at);
            continue;
        }
        unsigned char head[BoxKeySortInlineBytes] = {};
        std::memcpy(head, key.text.data(), std::min<std::size_t>(key.text.size(), sizeof head));
        BoxKeySortRecord record{{}, static_cast<std::uint32_t>(key.text.size()), at};
        for (int w = 0; w < 3; ++w) {
            std::uint64_t word = 0;
            std::memcpy(&word, head + 8 * w, 8);
            record.words[w] = __builtin_bswap64(word); // little-endian load: the first byte on top
        }
        texts.push_back(record);
    }
    std::stable_sort(numbers.begin(), numbers.end(),
                     [&keys](std::uint32_t a, std::uint32_t b) { return keys[a]->number < keys[b]->number; });
    const BoxKeySortLess less{&keys};
    const unsigned parts = texts.size() >= ParallelKeySortCount ? std::max(1u, std::min(threads, 8u)) : 1u;
    if (parts > 1)
        sortKeyRecordsOnThreads(texts, parts, less);
    else
        std::sort(texts.begin(), texts.end(), less);
    std::vector<std::uint32_t> order = std::move(numbers);
    order.reserve(keys.size());
    for (const BoxKeySortRecord& record : texts)
        order.push_back(record.at);
    return order;
}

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

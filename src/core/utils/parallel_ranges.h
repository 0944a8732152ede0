#pragma once

#include <cstddef>
#include <functional>

namespace tpos {

// A pure computation over [0, count) cut into contiguous ranges of at least `minimumPerRange`, one
// range per thread (this thread takes the first): `work(range, begin, end)`. Returns when every range
// has ended, and raises here the failure of the first range that failed. The work may only touch
// what no other thread changes meanwhile. For decoding a catalogue of 100,000 rows in the time a
// person waits for a screen, on the cores a till has.
class ParallelRanges {
public:
    using Work = std::function<void(std::size_t range, std::size_t begin, std::size_t end)>;

    // How many ranges `run` makes of `count` items.
    static std::size_t rangesFor(std::size_t count, std::size_t minimumPerRange);
    static void run(std::size_t count, std::size_t minimumPerRange, const Work& work);
};

} // namespace tpos

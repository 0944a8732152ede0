#include "core/utils/parallel_ranges.h"

#include <QThread>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tpos {

std::size_t ParallelRanges::rangesFor(std::size_t count, std::size_t minimumPerRange) {
    // At most 8: beyond that the memory, not the cores, sets the pace.
    const auto cores = static_cast<std::size_t>(std::clamp(QThread::idealThreadCount(), 1, 8));
    return std::max<std::size_t>(1, std::min(cores, count / std::max<std::size_t>(minimumPerRange, 1)));
}

void ParallelRanges::run(std::size_t count, std::size_t minimumPerRange, const Work& work) {
    const std::size_t ranges = rangesFor(count, minimumPerRange);
    std::vector<std::exception_ptr> failures(ranges);
    const auto runRange = [&](std::size_t range) {
        const std::size_t begin = count * range / ranges;
        const std::size_t end = count * (range + 1) / ranges;
        try {
            work(range, begin, end);
        } catch (...) {
            failures[range] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(ranges - 1);
    std::size_t started = 1;
    try {
        for (; started < ranges; ++started)
            threads.emplace_back(runRange, started);
    } catch (const std::system_error&) {
        // No thread to be had: this one does the rest.
    }
    for (std::size_t range = started; range < ranges; ++range)
        runRange(range);
    runRange(0);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

} // namespace tpos

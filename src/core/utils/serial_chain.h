#pragma once

#include <qcorotask.h>

#include <coroutine>
#include <deque>
#include <type_traits>
#include <utility>

namespace tpos {

// Runs asynchronous operations one after another, in the order they were started: each starts
// only after the previous one has finished, and a failing operation passes its error to its own
// caller without breaking the chain. Used for writes that must not interleave (queue additions,
// stock movements, queue numbers, the print jobs of one printer).
class SerialChain {
public:
    SerialChain() = default;
    SerialChain(const SerialChain&) = delete;
    SerialChain& operator=(const SerialChain&) = delete;

    // `operation` is a callable returning QCoro::Task<T>; it is kept alive until it completes.
    // Name the operation and the task before awaiting (`auto task = chain.run(std::move(op));
    // co_await std::move(task);`): GCC 12 destroys a lambda written inside a co_await twice.
    template <typename Operation> auto run(Operation operation) -> std::invoke_result_t<Operation&> {
        co_await Turn{this};
        Release release{this};
        co_return co_await operation();
    }

    bool isBusy() const { return _busy; }
    std::size_t waiting() const { return _waiters.size(); }

private:
    struct Turn {
        SerialChain* chain;
        bool await_ready() noexcept {
            if (chain->_busy) return false;
            chain->_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { chain->_waiters.push_back(handle); }
        void await_resume() noexcept {}
    };
    struct Release {
        SerialChain* chain;
        ~Release() { chain->handOver(); }
    };

    void handOver();

    bool _busy = false;
    std::deque<std::coroutine_handle<>> _waiters;
};

} // namespace tpos

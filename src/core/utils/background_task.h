#pragma once

#include <qcorosignal.h>
#include <qcorotask.h>

#include <QException>
#include <QFuture>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <type_traits>
#include <utility>

namespace tpos {

// The result of a finished future; the work's own exception is rethrown as it was thrown. (The thread
// pool keeps any exception that is not a QException inside a QUnhandledException, whose text is only
// "std::exception": the message and the code of an AppException would be lost on the way.)
template <typename T> T finishedFutureResult(QFuture<T>& future) {
    try {
        if constexpr (std::is_void_v<T>) {
            future.waitForFinished();
        } else {
            return future.result();
        }
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception()) std::rethrow_exception(wrapped.exception());
        throw;
    }
}

// Awaits a QFuture on the UI thread (the work's exception is rethrown here, unchanged).
template <typename T> QCoro::Task<T> awaitFuture(QFuture<T> future) {
    auto watcher = std::make_unique<QFutureWatcher<T>>();
    watcher->setFuture(future);
    if (!future.isFinished()) co_await qCoro(watcher.get(), &QFutureWatcherBase::finished);
    if constexpr (std::is_void_v<T>) {
        finishedFutureResult(future);
    } else {
        co_return finishedFutureResult(future);
    }
}

// Runs blocking work (hashing, image encoding) on the global thread pool and awaits its result.
// Not a coroutine itself: whatever the work needs travels inside `work`. (With GCC 12, a static
// member coroutine taking QStrings by value, awaited inside another coroutine, had its parameter
// copies freed twice; keeping the data in the work item avoids such frames.)
template <typename Work> auto runInBackground(Work work) -> QCoro::Task<std::invoke_result_t<Work>> {
    return awaitFuture(QtConcurrent::run(std::move(work)));
}

// Lets go of a value of many megabytes (a decoded document, a long reply) on the global thread pool,
// where freeing it holds up no screen. Nothing on this thread may still point into it.
template <typename T> void releaseInBackground(T value) {
    auto held = std::make_shared<T>(std::move(value));
    (void)QtConcurrent::run([held]() mutable { held.reset(); });
}

} // namespace tpos

#pragma once

#include <qcorosignal.h>
#include <qcorotask.h>

#include <QException>
#include <QFuture>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <type_traits>
#include <utility>

namespace tpos {

// The workers the terminal's own work runs on (decoding, encrypting, writing large records, images),
// as many as the machine has processors. Qt's global pool is left to Qt, which draws large images in
// slices on it and waits for them: work of ours there would hold the screen still until it is done.
QThreadPool& backgroundPool();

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

// Runs blocking work (hashing, image encoding) on the terminal's workers and awaits its result.
// Not a coroutine itself: whatever the work needs travels inside `work`. (With GCC 12, a static
// member coroutine taking QStrings by value, awaited inside another coroutine, had its parameter
// copies freed twice; keeping the data in the work item avoids such frames.)
template <typename Work> auto runInBackground(Work work) -> QCoro::Task<std::invoke_result_t<Work>> {
    return awaitFuture(QtConcurrent::run(&backgroundPool(), std::move(work)));
}

// Lets go of a value of many megabytes (a decoded document, a long reply) on the terminal's workers,
// where freeing it holds up no screen. Nothing on this thread may still point into it.
template <typename T> void releaseInBackground(T value) {
    // The only reference travels with the work: a copy kept here would be the last one whenever the
    // worker is quicker than this return, and the value would be freed on this thread after all.
    auto held = std::make_unique<T>(std::move(value));
    (void)QtConcurrent::run(&backgroundPool(), [held = std::move(held)]() mutable { held.reset(); });
}

} // namespace tpos

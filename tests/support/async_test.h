#pragma once

#include "core/utils/wait_for.h"

// Runs a task to completion on a nested event loop and returns its value (or rethrows its error).
template <typename T> T await(QCoro::Task<T>&& task) {
    return tpos::waitFor(std::move(task));
}
inline void await(QCoro::Task<>&& task) {
    tpos::waitFor(std::move(task));
}

#include <QTest>
#include <functional>

// Runs the event loop until `done` holds or the time runs out; returns whether it holds. The default
// bound is far above what any condition needs on a quiet machine, so that a loaded one still passes.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    return QTest::qWaitFor(done, timeoutMs);
}

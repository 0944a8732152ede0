#pragma once

#include "core/utils/wait_for.h"

// Runs a task to completion on a nested event loop and returns its value (or rethrows its error).
template <typename T>
T await(QCoro::Task<T>&& task) {
    return tpos::waitFor(std::move(task));
}
inline void await(QCoro::Task<>&& task) { tpos::waitFor(std::move(task)); }

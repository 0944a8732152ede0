#pragma once

#include "core/errors/app_exception.h"
#include "support/async_test.h"

#include <functional>
#include <optional>

// The AppException a task ends with, or none when it succeeds (other errors pass through).
template <typename T> std::optional<tpos::AppException> failureOf(QCoro::Task<T>&& task) {
    try {
        await(std::move(task));
    } catch (const tpos::AppException& error) {
        return error;
    }
    return std::nullopt;
}

// The AppException a plain call throws, or none when it returns (other errors pass through).
inline std::optional<tpos::AppException> failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const tpos::AppException& error) {
        return error;
    }
    return std::nullopt;
}

#include "core/utils/detached_task.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"

namespace tpos {

namespace {
QCoro::Task<> guarded(QString what, std::function<QCoro::Task<>()> operation) {
    try {
        co_await operation();
    } catch (const std::exception& error) {
        AppLogger::event(what + QStringLiteral(".failed"), {{"error", errorDisplayText(error)}});
    } catch (...) {
        AppLogger::event(what + QStringLiteral(".failed"), {{"error", QStringLiteral("unknown")}});
    }
}
} // namespace

void runDetached(const QString& what, std::function<QCoro::Task<>()> operation) {
    // The task frees itself when it finishes.
    guarded(what, std::move(operation));
}

} // namespace tpos

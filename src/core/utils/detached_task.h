#pragma once

#include <qcorotask.h>

#include <QString>
#include <functional>

namespace tpos {

// Starts a task that nobody awaits. Its failure is caught and logged as "<what>.failed error=...",
// so no error is lost silently.
void runDetached(const QString& what, std::function<QCoro::Task<>()> operation);

} // namespace tpos

#pragma once

#include <QWidget>
#include <functional>

namespace tpos {

// The standard error state of a page: an error mark, the message and, with a retry action, a
// "Retry" button that runs it.
class AppError : public QWidget {
    Q_OBJECT
public:
    explicit AppError(const QString& message, std::function<void()> retry = {}, QWidget* parent = nullptr);
};

} // namespace tpos

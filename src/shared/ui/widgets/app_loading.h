#pragma once

#include <QWidget>

namespace tpos {

// The standard loading state of a page: a busy indicator and a message ("Loading" when none).
class AppLoading : public QWidget {
    Q_OBJECT
public:
    explicit AppLoading(const QString& message = {}, QWidget* parent = nullptr);
};

} // namespace tpos

#pragma once

#include <QWidget>

class QLabel;

namespace tpos {

// A pale orange strip across the full width with a crossed-out cloud and `message` (as the selling
// screens show "Open a shift before selling"). It shows only what it is given; it does not watch
// the connection.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    explicit OfflineBanner(const QString& message, QWidget* parent = nullptr);
    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _text;
};

// The standard empty state of a page: a grey icon (48), the title and an optional message.
class AppEmptyState : public QWidget {
    Q_OBJECT
public:
    AppEmptyState(const QString& title, const QString& message = {}, QWidget* parent = nullptr);
    AppEmptyState(const QString& title, const QString& message, const QIcon& icon, QWidget* parent = nullptr);
};

} // namespace tpos

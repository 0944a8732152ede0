#pragma once

#include <QList>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;

namespace tpos {

// The small status dot of the top bar: green "Online" / "متصل", else orange
// "Offline" / "غير متصل" (also while no value is known), 8 across with a soft glow.
class ConnectivityDot : public QWidget {
    Q_OBJECT
public:
    explicit ConnectivityDot(bool online, QWidget* parent = nullptr);
    void setOnline(bool online);
    bool isOnline() const { return _online; }
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _online = false;
};

// The top bar of a page, 58 high, white with a line below: an optional back button, the title
// (one line, ellipsis) and, at the end, a strip that scrolls sideways when it overflows holding the
// connectivity dot (fed by the connectivity monitor) and the page's actions.
//
// The back button shows when `showBack` is set and the page is not on a root route (the start-up
// screen, the sign-in; RouteDefinition::root). It runs `onBack` when given, else `goBack`: pop the router
// when it can, otherwise go where the route's record says (RouteDefinition::backTo).
class PosTopbar : public QWidget {
    Q_OBJECT
public:
    PosTopbar(const QString& title, QList<QWidget*> actions = {}, bool showBack = true,
              std::function<void()> onBack = {}, QWidget* parent = nullptr);

    // The default back behaviour for the page that holds `from`.
    static void goBack(QWidget* from);

    // Hidden while the bar does not offer back.
    QAbstractButton* backButton() const { return _back; }
    bool offersBack() const;
    QLabel* titleLabel() const { return _title; }
    ConnectivityDot* connectivityDot() const { return _dot; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshBack();

    bool _showBack = true;
    QAbstractButton* _back = nullptr;
    QLabel* _title = nullptr;
    ConnectivityDot* _dot = nullptr;
};

} // namespace tpos

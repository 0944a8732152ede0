#pragma once

#include "shared/ui/router/route_table.h"

#include <QWidget>

class QStackedWidget;

namespace tpos {

// Shows the page of the current location. Navigating to a location replaces the whole page
// stack; detail pages that are not in the table are pushed on top and popped again.
class RouterView : public QWidget {
    Q_OBJECT
public:
    explicit RouterView(const RouteTable& table, QWidget* parent = nullptr);

    // The router that shows `widget` (its nearest ancestor), or null.
    static RouterView* of(const QWidget* widget);

    // Navigates after the current event has been handled; nothing happens when `from` (the page
    // asking) or the router has gone by then, or `from` is no longer on screen. Use it from
    // constructors and gates.
    static void goAfterFrame(QWidget* from, const QString& location);

    void go(const QString& location);
    void push(QWidget* page);
    // Removes the pushed page on top; the route's own page stays.
    void pop();
    bool canPop() const;

    // True when `widget` is the page on top or inside it (a replaced page is not).
    bool isShowing(const QWidget* widget) const;
    // The location of the route on screen (after redirects).
    QString location() const { return _location; }
    QWidget* currentPage() const;
    // The table this router shows: the records of its routes.
    const RouteTable& table() const { return _table; }
    void setTransitionsEnabled(bool enabled) { _transitions = enabled; }

Q_SIGNALS:
    void locationChanged(const QString& location);

private:
    QWidget* buildNotFoundPage(const QString& error);
    void replaceStack(QWidget* page, bool fade);

    const RouteTable& _table;
    QStackedWidget* _stack = nullptr;
    QString _location;
    bool _transitions = true;
};

} // namespace tpos

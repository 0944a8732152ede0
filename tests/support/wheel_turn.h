#pragma once

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace tpos::testing {

// Turns the mouse wheel one notch (down, or up) over the middle of `widget`, as the window system
// delivers it: a spontaneous event, which Qt hands on to the widget's parents when the widget
// leaves it unanswered (an event sent by a test otherwise stops at the widget).
inline void turnWheelOver(QWidget* widget, bool down = true) {
    const QPoint at = widget->rect().center();
    QWheelEvent turn(at, widget->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&turn);
    QApplication::instance()->notify(widget, &turn);
}

} // namespace tpos::testing

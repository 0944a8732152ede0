#pragma once

#include "shared/ui/widgets/app_icons.h"

#include <qcorotask.h>

#include <QColor>
#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QToolButton;
class QWidget;

namespace tpos {

// The one look of the settings sections: a white panel with a light border and rounded corners,
// a title row (an icon, a bold title, a grey subtitle), and small icon buttons with a tooltip.
namespace SettingsParts {

QFrame* surface(QWidget* parent, const QString& objectName = {});
QWidget* titleRow(AppGlyph glyph, const QString& title, const QString& subtitle, QWidget* parent,
                  QColor color = {});
QLabel* secondaryText(const QString& text, QWidget* parent);
// Keeps a label's text at the page's start edge whatever script it begins with (a Latin printer name
// stays on the right in Arabic).
void alignToStart(QLabel* label);
QLabel* startLabel(const QString& text, QWidget* parent);
// A text read left to right inside a right-to-left page (addresses, ids).
QLabel* leftToRightText(const QString& text, QWidget* parent);
// A 44 px icon button; `text` is a symbol drawn in `color` when there is no glyph.
QToolButton* iconButton(const QString& objectName, const QString& tooltip, QWidget* parent);
QLabel* glyphLabel(AppGlyph glyph, QColor color, int size, QWidget* parent);

// A settings page's frame, built on `page` (which takes the page surface): the top bar with `title`
// (and a back button with `showBack`) over a scrolling column of sections, and under the column room
// for the page's own buttons (`body`).
struct ScrollingPage {
    QScrollArea* scroll = nullptr;
    QVBoxLayout* column = nullptr;
    QWidget* body = nullptr;
};
ScrollingPage scrollingPage(QWidget* page, const QString& title, bool showBack);

// A printer the cashier removes from a printers page: what the question says, the service's call
// (which throws its refusal), the page's own refresh of its list, and what is said once it is gone
// (nothing when empty).
struct PrinterRemoval {
    QString title;
    QString question;
    QString confirmLabel;
    std::function<QCoro::Task<>()> remove;
    std::function<QCoro::Task<>()> refresh;
    QString done;
};
// Asks on `page`; once confirmed removes, refreshes and says `done`. A refusal shows its reason in
// a toast and changes nothing. Nothing runs on after `page` is gone. True once removed.
QCoro::Task<bool> confirmAndRemovePrinter(QWidget* page, PrinterRemoval removal);

} // namespace SettingsParts

} // namespace tpos

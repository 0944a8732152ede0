#pragma once

#include <QAbstractScrollArea>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace tpos::testing {

// True when a person sees `widget` without scrolling: it is shown, and its whole rectangle lies inside
// its window and inside the viewport of every scroll area around it. `why` says what hides it.
inline bool inView(const QWidget* widget, QString* why = nullptr) {
    const auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    if (!widget) return refuse(QStringLiteral("no widget"));
    if (!widget->isVisible()) return refuse(QStringLiteral("not shown"));
    if (widget->width() <= 0 || widget->height() <= 0) return refuse(QStringLiteral("no size"));
    const QWidget* window = widget->window();
    const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (!window->rect().contains(inWindow)) return refuse(QStringLiteral("outside the window"));
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        const auto* scroll = qobject_cast<const QAbstractScrollArea*>(parent);
        if (!scroll) continue;
        const QWidget* viewport = scroll->viewport();
        if (!viewport->isAncestorOf(widget)) continue;
        const QRect inViewport(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        if (!viewport->rect().contains(inViewport))
            return refuse(QStringLiteral("below or above the fold of %1").arg(scroll->objectName()));
    }
    return true;
}

// The label under `root` that shows `text` (direction marks aside) where a person sees it without
// scrolling; null when every label with the text is hidden, scrolled away or cut.
inline const QLabel* labelInView(const QWidget* root, const QString& text) {
    const auto plain = [](QString shown) {
        for (const QChar mark : {QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069), QChar(0x200E),
                                 QChar(0x200F), QChar(0x202A), QChar(0x202B), QChar(0x202C)})
            shown.remove(mark);
        return shown.trimmed();
    };
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (plain(label->text()) == text && inView(label)) return label;
    return nullptr;
}

} // namespace tpos::testing

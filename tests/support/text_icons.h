#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace tpos::testing {

// The texts shown under `root` that use a character as an icon: a pictograph, emoji, arrow, dingbat or
// other symbol anywhere in a label or button, or a label or button that is nothing but one or two
// marks ("+", "$", "#"). The screens draw icons from the kit's glyphs, which do not depend on the fonts
// a machine happens to have; a character that a font lacks draws as a box.
inline QStringList textIcons(const QWidget* root) {
    const auto pictograph = [](char32_t c) {
        return (c >= 0x2190 && c <= 0x2BFF) || (c >= 0x1F000 && c <= 0x1FFFF) || c == 0xFE0F || c == 0x00A4 ||
               (c >= 0xE000 && c <= 0xF8FF);
    };
    const auto iconLike = [&](const QString& shown) {
        const QString text = shown.trimmed();
        for (const char32_t c : text.toUcs4())
            if (pictograph(c)) return true;
        // A dash stands for a missing value, not for an icon.
        if (text.isEmpty() || text.size() > 2 || text == QStringLiteral("-") ||
            text == QStringLiteral("\u2013") || text == QStringLiteral("\u2014"))
            return false;
        for (const QChar c : text)
            if (c.isLetterOrNumber()) return false;
        return true;
    };
    QStringList found;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && iconLike(label->text())) found << label->text();
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(root) && iconLike(button->text())) found << button->text();
    return found;
}

} // namespace tpos::testing

#pragma once

#include "core/money/fils_money.h"
#include "features/shift/presentation/shift_texts.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/page_parts.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>

namespace tpos::shift_page_parts {

// Small pieces the shift pages draw alike.

// A white card with the outline colour and rounded corners.
inline QFrame* card(QWidget* parent, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    AppTheme::setSurface(frame, AppTheme::Surface::card);
    return frame;
}

// Under the per-method figures of a shift with a sale split between methods: why the payments come
// to more than the orders.
inline QLabel* splitPaymentsNote(const ShiftTexts& texts, QWidget* parent) {
    QLabel* note = PageParts::note(texts.splitPaymentsNote(), parent);
    note->setObjectName(QStringLiteral("ShiftSplitPaymentsNote"));
    AppTheme::setTextRole(note, AppTheme::TextRole::caption);
    return note;
}

} // namespace tpos::shift_page_parts

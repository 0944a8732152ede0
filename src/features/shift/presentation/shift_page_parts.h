#pragma once

#include "core/money/fils_money.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/bidi_text.h"

#include <QColor>
#include <QFrame>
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

} // namespace tpos::shift_page_parts

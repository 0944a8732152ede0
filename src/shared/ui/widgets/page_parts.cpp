#include "shared/ui/widgets/page_parts.h"

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>

namespace tpos::PageParts {

namespace {
// Leaves a wheel turn over its control unanswered unless the control has the focus, so that Qt
// hands it to the control's parents, the scroll area among them.
class WheelToPage final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        const auto* control = qobject_cast<QWidget*>(watched);
        if (control && control->hasFocus()) return false;
        event->ignore();
        return true;
    }
};
} // namespace

QLabel* heading(const QString& text, QWidget* parent, AppTheme::TextRole role) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    AppTheme::setTextRole(label, role, AppTheme::Weight::heavy);
    AppTheme::setTone(label, AppTheme::Tone::onSurface);
    return label;
}

QPushButton* chip(const QString& text, QWidget* parent, const QIcon& icon) {
    auto* button = new QPushButton(text, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setIconSize(QSize(18, 18));
    }
    AppTheme::setShape(button, AppTheme::Shape::choicePill);
    return button;
}

QLabel* note(const QString& text, QWidget* parent, AppTheme::Tone tone) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    AppTheme::setTone(label, tone);
    return label;
}

QFrame* heroPanel(const QString& objectName, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(objectName);
    AppTheme::setSurface(panel, AppTheme::Surface::hero);
    return panel;
}

void addCentred(QVBoxLayout* column, QWidget* card, int maxWidth) {
    card->setMaximumWidth(maxWidth);
    card->setSizePolicy(QSizePolicy::Expanding, card->sizePolicy().verticalPolicy());
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(card, 100);
    row->addStretch(1);
    column->addLayout(row);
}

void clear(QLayout* layout) {
    if (!layout) return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        delete item;
    }
}

void leaveWheelToPage(QWidget* control) {
    control->installEventFilter(new WheelToPage(control));
    if (control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
}

QScrollArea* scrollingColumn(QWidget* parent, QVBoxLayout** column, int margin, int spacing) {
    return scrollingColumn(parent, column, QMargins(margin, margin, margin, margin), spacing);
}

QScrollArea* scrollingColumn(QWidget* parent, QVBoxLayout** column, const QMargins& margins, int spacing) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AppTheme::setSurface(scroll, AppTheme::Surface::transparent);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto* canvas = new QWidget(scroll);
    auto* layout = new QVBoxLayout(canvas);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    scroll->setWidget(canvas);
    *column = layout;
    return scroll;
}

void revealAndFocus(QWidget* field, QWidget* message) {
    if (!field) return;
    const auto reveal = [](QWidget* field, QWidget* message) {
        for (QWidget* parent = field->parentWidget(); parent; parent = parent->parentWidget()) {
            auto* scroll = qobject_cast<QScrollArea*>(parent);
            if (!scroll || !scroll->widget()) continue;
            if (message && scroll->widget()->isAncestorOf(message))
                scroll->ensureWidgetVisible(message, 16, 16);
            scroll->ensureWidgetVisible(field, 16, 16);
        }
    };
    reveal(field, message);
    field->setFocus(Qt::OtherFocusReason);
    // A message shown just now takes its room once the column is laid out again: look once more then.
    QPointer<QWidget> shown(message);
    QTimer::singleShot(0, field, [field, shown, reveal] { reveal(field, shown.data()); });
}

} // namespace tpos::PageParts

#include "shared/ui/widgets/app_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>

namespace tpos {

namespace {
// Asks for its column's whole height (a plain scroll area caps its wish at 24 lines), so the
// dialog is as tall as its content and only a low window makes it scroll.
class DialogContentScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        const QSize content = widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
        const int frame = 2 * frameWidth();
        return {content.width() + frame + verticalScrollBar()->sizeHint().width(), content.height() + frame};
    }
    QSize minimumSizeHint() const override {
        const QSize content = widget() ? widget()->minimumSizeHint() : QSize();
        return {content.width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width(), 96};
    }
};
} // namespace

AppDialog::AppDialog(const QString& title, QWidget* context) : OverlayPanel(Kind::dialog, context) {
    setObjectName(QStringLiteral("AppDialog"));
    setMaximumWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 16, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("AppDialogTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 800;"));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    _content = new QVBoxLayout;
    _content->setSpacing(0);
    layout->addLayout(_content);
    layout->addSpacing(4);
    _actions = new QHBoxLayout;
    _actions->setSpacing(8);
    _actions->addStretch(1);
    layout->addLayout(_actions);
}

QVBoxLayout* AppDialog::scrollingContentLayout() {
    if (_scrolling) return _scrolling;
    _scroll = new DialogContentScroll(this);
    _scroll->setObjectName(QStringLiteral("AppDialogScroll"));
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    QScroller::grabGesture(_scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto* column = new QWidget(_scroll);
    _scrolling = new QVBoxLayout(column);
    _scrolling->setContentsMargins(0, 0, 0, 0);
    _scrolling->setSpacing(0);
    _scroll->setWidget(column);
    _content->addWidget(_scroll, 1);
    return _scrolling;
}

QLabel* AppDialog::addText(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setMaximumWidth(520);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    _content->addWidget(label);
    return label;
}

QPushButton* AppDialog::addAction(const QString& label, const QString& variant) {
    auto* button = new QPushButton(label, this);
    if (!variant.isEmpty()) button->setProperty("variant", variant);
    button->setAutoDefault(false);
    button->setMinimumHeight(44);
    _actions->addWidget(button);
    return button;
}

void AppDialog::done(int code) {
    finish(QVariant(code));
}

QCoro::Task<int> awaitDialog(AppDialog* dialog) {
    const std::optional<int> code = co_await presentOverlayAs<int>(dialog);
    co_return code.value_or(AppDialog::Rejected);
}

} // namespace tpos

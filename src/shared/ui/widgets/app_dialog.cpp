#include "shared/ui/widgets/app_dialog.h"

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_spinner.h"
#include "shared/ui/widgets/page_parts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace tpos {

namespace {
// Asks for its column's whole height (a plain scroll area caps its wish at 24 lines) and the room
// reserved under it for the parts that come and go around it, so the dialog is as tall as its
// content and only a low window makes it scroll.
class DialogContentScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    int reserve = 0;
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        const QSize content = widget()->sizeHint().expandedTo(widget()->minimumSizeHint());
        const int frame = 2 * frameWidth();
        return {content.width() + frame + verticalScrollBar()->sizeHint().width(),
                _room ? *_room : content.height() + frame + reserve};
    }
    // Asks for `room` in height in place of the column's (none: the column's again). The dialog
    // gives the column what the parts around it leave: asking for that, the column takes all of a
    // change, where the layout would share it out and shorten the actions too.
    void askFor(std::optional<int> room) {
        if (room == _room) return;
        _room = room;
        updateGeometry();
    }
    QSize minimumSizeHint() const override {
        const QSize content = widget() ? widget()->minimumSizeHint() : QSize();
        return {content.width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width(), 96};
    }

private:
    std::optional<int> _room;
};

// An action of the dialog. Qt's button leaves 4 px or less between an icon and its label (less in
// right to left, where the label is aligned against the icon), which reads as touching next to an
// Arabic label; this one leaves the gap of the screens' other buttons, the icon on the leading side.
class DialogActionButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override { return withGap(QPushButton::sizeHint()); }
    QSize minimumSizeHint() const override { return withGap(QPushButton::minimumSizeHint()); }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (icon().isNull() || text().isEmpty()) {
            QPushButton::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style draws the face and the focus; the icon and the label are placed here.
        QStyleOptionButton face = option;
        face.icon = QIcon();
        face.text.clear();
        painter.drawControl(QStyle::CE_PushButton, face);

        const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        const QSize iconSide = iconSize();
        const QFontMetrics metrics(font());
        const int room = std::max(0, contents.width() - iconSide.width() - AppSpacing::iconGap);
        const QString label = metrics.elidedText(text(), Qt::ElideRight, room);
        const int labelWidth = std::min(metrics.horizontalAdvance(label), room);
        const int start =
            contents.left() + (contents.width() - (iconSide.width() + AppSpacing::iconGap + labelWidth)) / 2;
        const QRect iconRect(start, contents.top() + (contents.height() - iconSide.height()) / 2,
                             iconSide.width(), iconSide.height());
        const QRect labelRect(start + iconSide.width() + AppSpacing::iconGap, contents.top(), labelWidth,
                              contents.height());
        icon().paint(&painter, QStyle::visualRect(option.direction, contents, iconRect), Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(QStyle::visualRect(option.direction, contents, labelRect),
                         Qt::AlignCenter | Qt::TextSingleLine, label);
    }

private:
    // QPushButton counts 4 px between icon and label.
    QSize withGap(QSize size) const {
        if (!icon().isNull() && !text().isEmpty()) size.rwidth() += AppSpacing::iconGap - 4;
        return size;
    }
};
// The room a dialog's scrolling column keeps under its content.
int reservedRoom(const QScrollArea* scroll) {
    return scroll ? static_cast<const DialogContentScroll*>(scroll)->reserve : 0;
}
} // namespace

AppDialog::AppDialog(const QString& title, QWidget* context) : OverlayPanel(Kind::dialog, context) {
    setObjectName(QStringLiteral("AppDialog"));
    setMaximumWidth(560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 16, 16);
    layout->setSpacing(12);
    _heading = new QLabel(title, this);
    _heading->setObjectName(QStringLiteral("AppDialogTitle"));
    AppTheme::setTextRole(_heading, AppTheme::TextRole::sheetTitle);
    _heading->setWordWrap(true);
    _header = new QHBoxLayout;
    _header->setSpacing(10);
    _header->addWidget(_heading, 1);
    layout->addLayout(_header);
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
    AppTheme::setSurface(_scroll, AppTheme::Surface::transparent);
    QScroller::grabGesture(_scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto* column = new QWidget(_scroll);
    _scrolling = new QVBoxLayout(column);
    _scrolling->setContentsMargins(0, 0, 0, 0);
    _scrolling->setSpacing(0);
    _scroll->setWidget(column);
    _content->addWidget(_scroll, 1);
    return _scrolling;
}

void AppDialog::reserveRoomAroundContent(int height) {
    scrollingContentLayout();
    static_cast<DialogContentScroll*>(_scroll)->reserve = height;
    _scroll->updateGeometry();
}

int AppDialog::heightAroundContent(int natural) const {
    const int index = _content->indexOf(_scroll);
    return natural - (index >= 0 ? _content->itemAt(index)->sizeHint().height() : 0);
}

void AppDialog::centred() {
    // The reserve counts as what stands around the column: the parts it was kept for take it.
    _aroundWhenCentred = _scroll ? heightAroundContent(naturalHeight(width())) + reservedRoom(_scroll) : -1;
}

int AppDialog::dialogHeight(int width, int most, bool kept) {
    if (!_scroll) return std::min(naturalHeight(width), most);
    auto* scroll = static_cast<DialogContentScroll*>(_scroll);
    scroll->askFor(std::nullopt);
    // The content's layout reads the column's wish afresh (the dialog's own layout does not tell
    // the layouts in it that a part changed until it is laid out again).
    _content->invalidate();
    const int natural = naturalHeight(width);
    const int around = heightAroundContent(natural);
    const int column = natural - around;
    int height = natural;
    if (kept && _aroundWhenCentred >= 0) {
        // The column's own wish now, with the parts around it as they stood when the dialog was
        // centred; what came since takes the column's room, down to the column's least.
        const int least = around + std::min(column, _scroll->minimumSizeHint().height());
        height = std::max(_aroundWhenCentred + column - reservedRoom(_scroll), least);
    }
    height = std::min(height, most);
    scroll->askFor(std::max(height - around, 0));
    _content->invalidate();
    return height;
}

QLabel* AppDialog::addText(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setMaximumWidth(520);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    _content->addWidget(label);
    return label;
}

QPushButton* AppDialog::addChoice(const QString& label, const QIcon& icon) {
    auto* button = new DialogActionButton(label, this);
    button->setIcon(icon);
    button->setProperty("variant", "outline");
    button->setAutoDefault(false);
    button->setMinimumHeight(48);
    addChoice(static_cast<QAbstractButton*>(button));
    return button;
}

void AppDialog::addChoice(QAbstractButton* choice) {
    constexpr const char* choiceProperty = "tposDialogChoice";
    const int count = _content->count();
    const QWidget* before = count > 0 ? _content->itemAt(count - 1)->widget() : nullptr;
    if (before && before->property(choiceProperty).toBool()) _content->addSpacing(AppSpacing::choiceGap);
    choice->setParent(this);
    choice->setProperty(choiceProperty, true);
    _content->addWidget(choice);
}

QPushButton* AppDialog::addAction(const QString& label, const QString& variant) {
    auto* button = new DialogActionButton(label, this);
    if (!variant.isEmpty()) button->setProperty("variant", variant);
    button->setAutoDefault(false);
    button->setMinimumHeight(44);
    _actions->addWidget(button);
    return button;
}

void AppDialog::setActionBusy(QPushButton* action, bool busy) {
    const QString spinName = QStringLiteral("AppDialogActionSpin");
    auto* spin = action->findChild<QTimer*>(spinName, Qt::FindDirectChildrenOnly);
    action->setEnabled(!busy);
    if (busy == (spin != nullptr)) return;
    if (!busy) {
        delete spin;
        action->setIcon(action->property("restingIcon").value<QIcon>());
        return;
    }
    action->setProperty("restingIcon", QVariant::fromValue(action->icon()));
    spin = new QTimer(action);
    spin->setObjectName(spinName);
    spin->setInterval(80);
    const auto turn = [action, spin] {
        const int angle = (spin->property("angle").toInt() + 30) % 360;
        spin->setProperty("angle", angle);
        action->setIcon(
            QIcon(AppSpinner::frame(action->iconSize().height(), QColor::fromRgb(AppColors::disabledText),
                                    angle, action->devicePixelRatioF())));
    };
    QObject::connect(spin, &QTimer::timeout, action, turn);
    turn();
    spin->start();
}

QToolButton* AppDialog::addHeaderIconAndClose(const QIcon& icon, const QString& closeToolTip) {
    auto* mark = new QLabel(this);
    mark->setObjectName(QStringLiteral("AppDialogIcon"));
    mark->setPixmap(icon.pixmap(QSize(24, 24), devicePixelRatioF()));
    _header->insertWidget(0, mark);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("AppDialogClose"));
    close->setIcon(AppIcons::glyph(AppGlyph::close, QColor::fromRgb(AppColors::onSurface)));
    close->setToolTip(closeToolTip);
    close->setFixedSize(44, 44);
    close->setFocusPolicy(Qt::NoFocus);
    AppTheme::setShape(close, AppTheme::Shape::flatButton);
    connect(close, &QToolButton::clicked, this, [this] { done(Rejected); });
    _header->addWidget(close);
    return close;
}

void AppDialog::addHeaderWidget(QWidget* widget) {
    widget->setParent(this);
    _header->addWidget(widget);
}

void AppDialog::setTitle(const QString& title) {
    _heading->setText(title);
}

void AppDialog::setRefusal(const QString& text, QWidget* field) {
    auto* box = findChild<QFrame*>(QStringLiteral("AppDialogRefusal"), Qt::FindDirectChildrenOnly);
    if (!box && text.isEmpty()) return;
    if (!box) {
        box = new QFrame(this);
        box->setObjectName(QStringLiteral("AppDialogRefusal"));
        AppTheme::setSurface(box, AppTheme::Surface::errorNotice);
        // As wide as the dialog, whose width it never changes: a long reason takes more lines.
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        auto* mark = new QLabel(box);
        mark->setPixmap(AppIcons::glyph(AppGlyph::errorOutline, AppTheme::color(AppTheme::Tone::errorDeep))
                            .pixmap(20, 20));
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* words = new QLabel(box);
        words->setObjectName(QStringLiteral("AppDialogRefusalText"));
        AppTheme::setTone(words, AppTheme::Tone::errorDeep);
        AppTheme::setWeight(words, AppTheme::Weight::bold);
        words->setWordWrap(true);
        words->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        row->addWidget(words, 1);
        // Just above the row of actions, which is the last part of the dialog.
        auto* outer = static_cast<QVBoxLayout*>(layout());
        outer->insertWidget(outer->count() - 1, box);
    }
    box->findChild<QLabel*>(QStringLiteral("AppDialogRefusalText"))->setText(text);
    box->setVisible(!text.isEmpty());
    // The card takes the line's room on the overlay, upwards: the actions under it stay where the
    // finger that tapped one of them is.
    if (isOpen()) place(KeptEdge::foot);
    if (field && !text.isEmpty()) PageParts::revealAndFocus(field);
}

QString AppDialog::refusal() const {
    const auto* box = findChild<QFrame*>(QStringLiteral("AppDialogRefusal"), Qt::FindDirectChildrenOnly);
    if (!box || box->isHidden()) return {};
    return box->findChild<QLabel*>(QStringLiteral("AppDialogRefusalText"))->text();
}

void AppDialog::done(int code) {
    finish(QVariant(code));
}

QCoro::Task<int> awaitDialog(AppDialog* dialog) {
    const std::optional<int> code = co_await presentOverlayAs<int>(dialog);
    co_return code.value_or(AppDialog::Rejected);
}

} // namespace tpos

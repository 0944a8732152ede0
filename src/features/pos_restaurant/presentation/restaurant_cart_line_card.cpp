#include "features/pos_restaurant/presentation/restaurant_cart_line_card.h"

#include "core/money/fils_arithmetic.h"
#include "core/money/fils_money.h"
#include "features/modifiers/presentation/chosen_modifier_text.h"
#include "features/pos_restaurant/presentation/restaurant_texts.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_spinner.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/elided_label.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tpos {

namespace {

QToolButton* lineCardRoundButton(AppGlyph glyph, QColor color, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(AppIcons::glyph(glyph, color));
    button->setIconSize(QSize(20, 20));
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(44, 44);
    AppTheme::setShape(button, AppTheme::Shape::roundButton);
    return button;
}

// A line's notes or options: an outlined square of touch size with its mark, the label as tooltip.
QPushButton* lineCardOutlinedButton(const QString& text, AppGlyph glyph, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(AppIcons::glyph(glyph, AppTheme::color(AppTheme::Tone::primary)));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(44, 44);
    // The shape holds the size too: the theme's button padding would shrink it.
    AppTheme::setShape(button, AppTheme::Shape::lineAction);
    return button;
}

} // namespace

RestaurantCartLineCard::RestaurantCartLineCard(const CartItem& line, const RestaurantCartPart& part,
                                               const State& state, const Actions& actions,
                                               const RestaurantTexts& texts, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("RestaurantCartLine"));
    setProperty("sent", part.sent);
    setProperty("quantity", static_cast<qlonglong>(part.quantity));
    AppTheme::setSurface(this, AppTheme::Surface::cartLine);
    AppTheme::setState(this, part.sent ? AppTheme::State::sent : AppTheme::State::current);
    // One row of touch height, so six lines stay in sight on a 720-high screen and four on a 600-high
    // one (a name too long for its room there stands above the row).
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(10, 1, 2, 1);
    _column->setSpacing(0);

    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addLayout(nameAndFigures(line, part, state, texts), 1);
    row->addWidget(quantityStepper(part, actions));
    row->addSpacing(2);
    addButtons(row, state, actions, texts);
    _column->addLayout(row);

    addModifierChips(line, texts.arabic());
    addNote(line);
}

QVBoxLayout* RestaurantCartLineCard::nameAndFigures(const CartItem& line, const RestaurantCartPart& part,
                                                    const State& state, const RestaurantTexts& texts) {
    auto* words = new QVBoxLayout;
    words->setSpacing(0);
    words->addStretch(1);
    _name = new ElidedLabel(line.shownName(texts.arabic()), this);
    _name->setObjectName(QStringLiteral("LineName"));
    _name->setMaximumLines(2);
    _beside = words;
    AppTheme::setTextRole(_name, AppTheme::TextRole::bodySmall, AppTheme::Weight::heavy);
    words->addWidget(_name);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(4);
    const Fils unit = line.effectiveUnitPriceFils();
    auto* total = new QLabel(texts.money(FilsArithmetic::multiply(unit, part.quantity)), this);
    total->setObjectName(QStringLiteral("LineTotal"));
    AppTheme::setTextRole(total, AppTheme::TextRole::caption, AppTheme::Weight::heavy);
    AppTheme::setTone(total, AppTheme::Tone::primary);
    figures->addWidget(total);
    // What the kitchen has of this part, and the unit price when the part is more than one.
    QString status;
    QString statusName;
    if (part.showsChangeLabel) {
        status = texts.lineChange(part.change);
        statusName = QStringLiteral("LineChange");
    } else if (part.sent && state.kitchenInDoubt) {
        status = texts.kitchenInDoubt();
        statusName = QStringLiteral("LineKitchenInDoubt");
    } else if (part.sent && state.awaitingKitchen) {
        status = texts.waitingForKitchenPrinter();
        statusName = QStringLiteral("LineAwaitingKitchen");
    } else if (part.sent) {
        status = texts.alreadyPrinted();
        statusName = QStringLiteral("LinePrinted");
    }
    if (!status.isEmpty()) {
        auto* label = new ElidedLabel(status, this);
        label->setObjectName(statusName);
        // Under a narrow total (a line with options) the longer word of a ticket that waits takes
        // a second line rather than being cut.
        label->setMaximumLines(2);
        AppTheme::setTextRole(label, AppTheme::TextRole::overline, AppTheme::Weight::bold);
        AppTheme::setTone(label, part.showsChangeLabel                        ? AppTheme::Tone::changed
                                 : statusName == QLatin1String("LinePrinted") ? AppTheme::Tone::muted
                                                                              : AppTheme::Tone::warning);
        figures->addWidget(label, 1);
        _status = label;
        _total = total;
        _figures = figures;
    }
    if (part.quantity >= 2) {
        auto* price =
            new ElidedLabel(leftToRightIsland(QString::number(part.quantity) + QStringLiteral(" × ") +
                                              FilsMoney::formatKwd(unit, texts.languageCode())),
                            this);
        price->setObjectName(QStringLiteral("LinePrice"));
        AppTheme::setTextRole(price, AppTheme::TextRole::overline);
        AppTheme::setTone(price, AppTheme::Tone::secondary);
        figures->addWidget(price, 1);
    }
    figures->addStretch(status.isEmpty() && part.quantity < 2 ? 1 : 0);
    words->addLayout(figures);
    words->addStretch(1);
    return words;
}

// Minus, the quantity shown and plus, on one stepper.
QFrame* RestaurantCartLineCard::quantityStepper(const RestaurantCartPart& part, const Actions& actions) {
    auto* quantityBox = new QFrame(this);
    quantityBox->setObjectName(QStringLiteral("LineQuantityBox"));
    AppTheme::setSurface(quantityBox, AppTheme::Surface::stepper);
    auto* quantityRow = new QHBoxLayout(quantityBox);
    quantityRow->setContentsMargins(0, 0, 0, 0);
    quantityRow->setSpacing(0);
    QToolButton* minus =
        lineCardRoundButton(AppGlyph::minus, AppTheme::color(AppTheme::Tone::primary), quantityBox);
    minus->setObjectName(QStringLiteral("LineDecrease"));
    auto* shown = new QLabel(QString::number(part.quantity), quantityBox);
    shown->setObjectName(QStringLiteral("LineQuantity"));
    shown->setMinimumWidth(22);
    shown->setAlignment(Qt::AlignCenter);
    AppTheme::setWeight(shown, AppTheme::Weight::heavy);
    AppTheme::setSurface(shown, AppTheme::Surface::transparent);
    QToolButton* plus =
        lineCardRoundButton(AppGlyph::plus, AppTheme::color(AppTheme::Tone::primary), quantityBox);
    plus->setObjectName(QStringLiteral("LineIncrease"));
    connect(minus, &QToolButton::clicked, this, actions.decrease);
    connect(plus, &QToolButton::clicked, this, actions.increase);
    quantityRow->addWidget(minus);
    quantityRow->addWidget(shown);
    quantityRow->addWidget(plus);
    return quantityBox;
}

// Notes, options (for a product that has them) and delete.
void RestaurantCartLineCard::addButtons(QHBoxLayout* row, const State& state, const Actions& actions,
                                        const RestaurantTexts& texts) {
    QPushButton* notes = lineCardOutlinedButton(texts.common().notes(), AppGlyph::edit, this);
    notes->setObjectName(QStringLiteral("LineNotes"));
    connect(notes, &QPushButton::clicked, this, actions.editNote);
    row->addWidget(notes);
    if (state.hasOptions) {
        QPushButton* options = lineCardOutlinedButton(texts.options(), AppGlyph::tune, this);
        options->setObjectName(QStringLiteral("LineOptions"));
        options->setEnabled(!state.loadingOptions);
        if (state.loadingOptions) {
            options->setIcon(QIcon());
            auto* spinner = new AppSpinner(22, AppTheme::color(AppTheme::Tone::primary), options);
            spinner->setGeometry(11, 11, 22, 22);
        }
        connect(options, &QPushButton::clicked, this, actions.editOptions);
        row->addWidget(options);
    }
    QToolButton* remove = lineCardRoundButton(AppGlyph::close, AppTheme::color(AppTheme::Tone::error), this);
    remove->setObjectName(QStringLiteral("LineRemove"));
    remove->setToolTip(texts.common().t(QStringLiteral("delete")));
    connect(remove, &QToolButton::clicked, this, actions.remove);
    row->addWidget(remove);
}

void RestaurantCartLineCard::addModifierChips(const CartItem& line, bool arabic) {
    if (line.modifiers.empty()) return;
    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(0, 0, 8, 3);
    chips->setSpacing(4);
    for (const Json& modifier : line.modifiers) {
        auto* chip = new QLabel(chosenModifierText(modifier, arabic), this);
        chip->setObjectName(QStringLiteral("ModifierChip"));
        AppTheme::setShape(chip, AppTheme::Shape::optionChip);
        AppTheme::setTextRole(chip, AppTheme::TextRole::overline);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    _column->addLayout(chips);
}

void RestaurantCartLineCard::addNote(const CartItem& line) {
    const QString note = line.note.value_or(QString()).trimmed();
    if (note.isEmpty()) return;
    auto* noteBox = new QLabel(note, this);
    noteBox->setObjectName(QStringLiteral("LineNote"));
    noteBox->setWordWrap(true);
    // A note in the other script keeps the start edge of the order it belongs to.
    noteBox->setAlignment(startEdge(layoutDirection()) | Qt::AlignVCenter);
    noteBox->setMaximumHeight(noteBox->fontMetrics().lineSpacing() * 2 + 6);
    AppTheme::setShape(noteBox, AppTheme::Shape::noteChip);
    AppTheme::setTextRole(noteBox, AppTheme::TextRole::caption);
    _column->addWidget(noteBox);
    _column->addSpacing(3);
}

void RestaurantCartLineCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (!_beside) return;
    const int room = _beside->geometry().width();
    if (room <= 0) return;
    if (_name) placeNameIn(room);
    if (_status) placeStatusIn(room);
}

void RestaurantCartLineCard::placeNameIn(int room) {
    const bool above = _name->fontMetrics().horizontalAdvance(_name->text()) + nameGap > room;
    if (above == _above) return;
    _above = above;
    if (above) {
        _beside->removeWidget(_name);
        _column->insertWidget(0, _name);
    } else {
        _column->removeWidget(_name);
        _beside->insertWidget(1, _name);
    }
}

void RestaurantCartLineCard::placeStatusIn(int room) {
    const int besideTotal = room - _total->sizeHint().width() - _figures->spacing();
    // The drawn width is fractional: a text a fraction wider than its room is cut.
    const int needed =
        static_cast<int>(std::ceil(QFontMetricsF(_status->font()).horizontalAdvance(_status->text()))) +
        _status->contentsMargins().left() + _status->contentsMargins().right();
    const bool below = needed > besideTotal;
    if (below == _statusBelow) return;
    _statusBelow = below;
    if (below) {
        _figures->removeWidget(_status);
        _beside->insertWidget(_beside->indexOf(_figures) + 1, _status);
    } else {
        _beside->removeWidget(_status);
        _figures->insertWidget(_figures->indexOf(_total) + 1, _status, 1);
    }
}

} // namespace tpos

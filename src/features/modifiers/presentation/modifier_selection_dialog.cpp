#include "features/modifiers/presentation/modifier_selection_dialog.h"

#include "core/localization/app_localizations.h"
#include "features/modifiers/presentation/modifier_texts.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/widget_language.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tpos {

namespace {

QString keyOf(const QString& groupKey, const QString& choiceId) {
    return groupKey + QLatin1Char('|') + choiceId;
}

// A choice answers a tap anywhere on its row, not only on its mark and its text.
template <class Button> class WholeRowChoice final : public Button {
public:
    using Button::Button;

protected:
    bool hitButton(const QPoint& position) const override { return this->rect().contains(position); }
};

} // namespace

ModifierSelectionDialog::ModifierSelectionDialog(QWidget* context, const QString& title,
                                                 ModifierSelection selection)
    : AppDialog(title, context), _selection(std::move(selection)),
      _language(WidgetLanguage::texts(context).languageCode()) {
    setObjectName(QStringLiteral("ModifierSelectionDialog"));
    setDismissible(false);
    setMaximumWidth(680);

    QVBoxLayout* column = scrollingContentLayout();
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(8);
    QScrollArea* scroll = contentScroll();
    scroll->setFixedWidth(620);
    QWidget* body = scroll->widget();

    for (const ProductModifierGroup& group : _selection.groups()) {
        column->addLayout(groupHeading(group, body));
        const bool single = ModifierSelection::isSingleChoice(group);
        for (const ProductModifierChoice& choice : group.options)
            column->addWidget(choiceCard(group, choice, single, body));
        auto* divider = new QFrame(body);
        divider->setFrameShape(QFrame::HLine);
        AppTheme::setSurface(divider, AppTheme::Surface::hairline);
        column->addWidget(divider);
    }
    column->addStretch(1);
    AppTheme::setSurface(scroll, AppTheme::Surface::plain);

    // Below the list, so they are seen however far it is scrolled.
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("modifierError"));
    _error->setWordWrap(true);
    AppTheme::setTone(_error, AppTheme::Tone::onErrorContainer);
    contentLayout()->addSpacing(8);
    contentLayout()->addWidget(_error);
    buildAddOnsTotal();
    contentLayout()->addSpacing(8);
    contentLayout()->addWidget(_addOns);

    _cancel = addAction(AppLocalizations(_language).cancel(), QStringLiteral("text"));
    _apply = addAction(ModifierTexts(_language).applyModifiers(), QStringLiteral("primary"));
    connect(_cancel, &QAbstractButton::clicked, this, [this] { done(AppDialog::Rejected); });
    connect(_apply, &QAbstractButton::clicked, this, [this] { submit(); });
    ensurePolished(); // the theme's fonts and paddings measure the message and the total
    refresh();
}

// The group's name and whether a choice is required.
QHBoxLayout* ModifierSelectionDialog::groupHeading(const ProductModifierGroup& group, QWidget* body) {
    auto* heading = new QHBoxLayout;
    auto* name = new QLabel(group.displayName(_language), body);
    AppTheme::setTextRole(name, AppTheme::TextRole::bodyLarge, AppTheme::Weight::bold);
    const bool required = ModifierSelection::isRequired(group);
    auto* badge = new QLabel(required ? ModifierTexts(_language).requiredChoice()
                                      : ModifierTexts(_language).optionalChoice(),
                             body);
    badge->setObjectName(required ? QStringLiteral("requiredBadge") : QStringLiteral("optionalBadge"));
    AppTheme::setShape(badge, required ? AppTheme::Shape::errorTag : AppTheme::Shape::tag);
    AppTheme::setTextRole(badge, AppTheme::TextRole::caption, AppTheme::Weight::semibold);
    AppTheme::setTone(badge, required ? AppTheme::Tone::onErrorContainer : AppTheme::Tone::strong);
    heading->addWidget(name);
    heading->addWidget(badge);
    heading->addStretch(1);
    return heading;
}

// A choice of the group: a radio button where one is chosen, a check box where several may be, and
// the whole row takes the tap.
QFrame* ModifierSelectionDialog::choiceCard(const ProductModifierGroup& group,
                                            const ProductModifierChoice& choice, bool single, QWidget* body) {
    auto* card = new QFrame(body);
    card->setObjectName(QStringLiteral("modifierChoice"));
    AppTheme::setSurface(card, AppTheme::Surface::choice);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    QString text = choice.displayName(_language);
    if (choice.priceFils != 0)
        text += QStringLiteral("   ") +
                leftToRightIsland(QStringLiteral("+") + FilsMoney::formatKwd(choice.priceFils, _language));
    QAbstractButton* button = nullptr;
    if (single) {
        auto* radio = new WholeRowChoice<QRadioButton>(text, card);
        radio->setAutoExclusive(false);
        button = radio;
    } else {
        button = new WholeRowChoice<QCheckBox>(text, card);
    }
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    row->addWidget(button, 1);
    const QString groupKey = group.key;
    const QString choiceId = choice.id;
    connect(button, &QAbstractButton::clicked, this,
            [this, groupKey, choiceId] { toggle(groupKey, choiceId); });
    _buttons.insert(keyOf(group.key, choice.id), button);
    _cards.insert(keyOf(group.key, choice.id), card);
    return card;
}

// The total of the chosen add-ons.
void ModifierSelectionDialog::buildAddOnsTotal() {
    _addOns = new QFrame(this);
    _addOns->setObjectName(QStringLiteral("addOnsTotal"));
    AppTheme::setSurface(_addOns, AppTheme::Surface::primaryNotice);
    auto* addOnsRow = new QHBoxLayout(_addOns);
    addOnsRow->setContentsMargins(12, 10, 12, 10);
    addOnsRow->addWidget(new QLabel(ModifierTexts(_language).addOnsTotal(), _addOns));
    addOnsRow->addStretch(1);
    _addOnsAmount = new QLabel(_addOns);
    AppTheme::setWeight(_addOnsAmount, AppTheme::Weight::bold);
    AppTheme::setTone(_addOnsAmount, AppTheme::Tone::primary);
    addOnsRow->addWidget(_addOnsAmount);
}

void ModifierSelectionDialog::toggle(const QString& groupKey, const QString& choiceId) {
    _selection.toggle(groupKey, choiceId);
    refresh();
}

void ModifierSelectionDialog::submit() {
    std::optional<std::vector<Json>> chosen = _selection.submit(_language);
    refresh();
    if (!chosen) return;
    *_result = std::move(chosen);
    accept();
}

QAbstractButton* ModifierSelectionDialog::choiceButton(const QString& groupKey,
                                                       const QString& choiceId) const {
    return _buttons.value(keyOf(groupKey, choiceId));
}

QString ModifierSelectionDialog::errorText() const {
    return _error->text();
}

QString ModifierSelectionDialog::addOnsText() const {
    return _addOns->isHidden()
               ? QString()
               : QStringLiteral("+") + FilsMoney::formatKwd(_selection.selectedPriceFils(), _language);
}

void ModifierSelectionDialog::refresh() {
    for (auto it = _buttons.cbegin(); it != _buttons.cend(); ++it) {
        const QString groupKey = it.key().section(QLatin1Char('|'), 0, 0);
        const QString choiceId = it.key().section(QLatin1Char('|'), 1);
        const bool chosen = _selection.isChosen(groupKey, choiceId);
        const QSignalBlocker blocker(it.value());
        it.value()->setChecked(chosen);
        AppTheme::setSelected(_cards.value(it.key()), chosen);
    }
    _error->setText(_selection.error());
    _error->setVisible(!_selection.error().isEmpty());
    const Fils price = _selection.selectedPriceFils();
    _addOns->setVisible(price > 0);
    _addOnsAmount->setText(leftToRightIsland(QStringLiteral("+") + FilsMoney::formatKwd(price, _language)));
    // The message and the total come and go as choices are tapped: the dialog opens with the room
    // of those not shown under the list (at most 560 high), and they take it, so that neither the
    // list nor the actions move.
    // A line of the message is as high as the label lays it out (the line spacing can round lower).
    const int messageLine = _error->fontMetrics()
                                .boundingRect(QRect(0, 0, 1000, 1000), Qt::TextWordWrap, QStringLiteral("X"))
                                .height();
    const int reserve =
        (_error->isHidden() ? messageLine : 0) + (_addOns->isHidden() ? _addOns->sizeHint().height() : 0);
    reserveRoomAroundContent(reserve);
    contentScroll()->setMaximumHeight(560 + reserve);
    if (isOpen()) place();
}

QCoro::Task<std::optional<std::vector<Json>>>
showModifierSelectionDialog(QWidget* context, std::vector<ProductModifierGroup> groups, QString title,
                            std::vector<Json> initialSelections) {
    auto* dialog =
        new ModifierSelectionDialog(context, title, ModifierSelection(std::move(groups), initialSelections));
    // Kept apart from the dialog, which is deleted once it has closed.
    const std::shared_ptr<std::optional<std::vector<Json>>> result = dialog->resultHolder();
    const int code = co_await awaitDialog(dialog);
    if (code != AppDialog::Accepted) co_return std::nullopt;
    co_return *result;
}

} // namespace tpos

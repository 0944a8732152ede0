#include "features/online_orders/presentation/online_order_panel.h"

#include "core/localization/translation_table.h"
#include "core/money/fils_money.h"
#include "core/utils/detached_task.h"
#include "features/modifiers/presentation/chosen_modifier_text.h"
#include "features/online_orders/application/online_orders_controller.h"
#include "features/online_orders/presentation/online_order_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

namespace tpos {

namespace {

bool orderFilled(const std::optional<QString>& value) {
    return value && !value->trimmed().isEmpty();
}

// A line of the order, at the start edge of the reading direction also when it is all Latin
// letters or digits (a number, an English name in the Arabic panel).
QLabel* orderLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("OrderText"));
    label->setWordWrap(true);
    label->setAlignment(startEdge(parent->layoutDirection()) | Qt::AlignVCenter);
    return label;
}

QLabel* orderLabel(const QString& text, AppTheme::Weight weight, QWidget* parent) {
    QLabel* label = orderLabel(text, parent);
    AppTheme::setWeight(label, weight);
    return label;
}

QLabel* orderLabel(const QString& text, AppTheme::Tone tone, QWidget* parent) {
    QLabel* label = orderLabel(text, parent);
    AppTheme::setTone(label, tone);
    return label;
}

QLabel* orderLabel(const QString& text, AppTheme::TextRole role, QWidget* parent) {
    QLabel* label = orderLabel(text, parent);
    AppTheme::setTextRole(label, role);
    return label;
}

QLabel* orderBadge(const QString& text, AppTheme::Tone tone, QWidget* parent) {
    QLabel* badge = orderLabel(text, AppTheme::Weight::bold, parent);
    AppTheme::setShape(badge, AppTheme::Shape::tintedBadge);
    AppTheme::setTone(badge, tone);
    return badge;
}

} // namespace

QString OnlineOrderPanel::money(Fils fils, const QString& currency, const QString& languageCode) {
    // The shop's own dinar as every other amount of the screen reads; an order in another currency
    // keeps its code.
    if (currency.isEmpty() || currency == QLatin1String("KWD"))
        return FilsMoney::formatKwd(fils, languageCode);
    return FilsMoney::formatKwdValue(fils) + QLatin1Char(' ') + currency;
}

OnlineOrderPanel::OnlineOrderPanel(OnlineOrder order, std::shared_ptr<OnlineOrdersController> orders,
                                   QWidget* parent)
    : QFrame(parent), _order(std::move(order)), _orders(std::move(orders)) {
    setObjectName(QStringLiteral("OnlineOrderPanel"));
    AppTheme::setSurface(this, AppTheme::Surface::panel);
    const OnlineOrderTexts texts(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(buildHead(texts));
    column->addWidget(buildBody(texts), 1);
    column->addWidget(buildFoot(texts));

    if (_orders) connect(_orders.get(), &StateNotifierBase::changed, this, [this] { refreshProcessing(); });
    refreshProcessing();
}

// The order's type and source, its number, and that it is shown to read only.
QWidget* OnlineOrderPanel::buildHead(const OnlineOrderTexts& texts) {
    const bool arabic = texts.arabic();
    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("OnlineOrderHead"));
    AppTheme::setSurface(head, AppTheme::Surface::tintedPanelHead);
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(16, 16, 16, 16);
    auto* badges = new QHBoxLayout;
    badges->addWidget(orderBadge(_order.typeLabel(arabic), AppTheme::Tone::primary, head));
    badges->addWidget(orderBadge(texts.websiteSource(), AppTheme::Tone::neutral, head));
    badges->addStretch(1);
    headColumn->addLayout(badges);
    headColumn->addSpacing(10);
    QLabel* number =
        orderLabel(leftToRightIsland(_order.orderNumber), AppTheme::TextRole::headlineSmall, head);
    AppTheme::setWeight(number, AppTheme::Weight::black);
    number->setWordWrap(false);
    _number = number;
    headColumn->addWidget(number);
    headColumn->addWidget(orderLabel(texts.readOnlyOrder(), AppTheme::Tone::secondary, head));
    return head;
}

// The customer's details, the items and the notes, scrolling.
QWidget* OnlineOrderPanel::buildBody(const OnlineOrderTexts& texts) {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto* body = new QWidget(scroll);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(16, 16, 16, 16);
    bodyColumn->setSpacing(6);
    bodyColumn->addWidget(orderLabel(texts.customerDetails(), AppTheme::TextRole::titleSmall, body));
    // Phone, e-mail and civil id read left to right inside the sentence.
    const std::tuple<QString, std::optional<QString>, bool> details[] = {
        {texts.orderName(), _order.customerName, false},
        {texts.orderPhone(), _order.customerPhone, true},
        {texts.orderEmail(), _order.customerEmail, true},
        {texts.orderCivilId(), _order.customerCivilId, true},
        {texts.orderAddress(), _order.deliveryAddress, false},
        {texts.orderTable(), _order.tableLabel, false},
    };
    for (const auto& [label, value, code] : details)
        if (orderFilled(value))
            bodyColumn->addWidget(
                orderLabel(label + QStringLiteral(": ") + (code ? leftToRightIsland(*value) : *value),
                           AppTheme::Tone::onSurface, body));
    auto* divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    AppTheme::setSurface(divider, AppTheme::Surface::hairline);
    bodyColumn->addWidget(divider);
    bodyColumn->addWidget(orderLabel(texts.orderItems(), AppTheme::TextRole::titleSmall, body));
    for (const OnlineOrderItem& item : _order.items)
        bodyColumn->addWidget(itemCard(texts, item, body));
    const std::pair<QString, std::optional<QString>> notes[] = {
        {texts.orderNote(), _order.notes}, {texts.orderDeliveryNote(), _order.deliveryNotes}};
    for (const auto& [label, value] : notes)
        if (orderFilled(value)) {
            QLabel* note = orderLabel(label + QStringLiteral(": ") + *value, body);
            AppTheme::setSurface(note, AppTheme::Surface::highlightNote);
            bodyColumn->addWidget(note);
        }
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    return scroll;
}

// An item: its quantity and name, its choices and note, and its total.
QFrame* OnlineOrderPanel::itemCard(const OnlineOrderTexts& texts, const OnlineOrderItem& item,
                                   QWidget* body) {
    const bool arabic = texts.arabic();
    auto* card = new QFrame(body);
    AppTheme::setSurface(card, AppTheme::Surface::subtleInset);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 8, 10, 8);
    auto* texts2 = new QVBoxLayout;
    const QString name = arabic && !item.nameAr.isEmpty() ? item.nameAr : item.nameEn;
    texts2->addWidget(orderLabel(item.quantity + QStringLiteral("× ") + name, AppTheme::Weight::bold, card));
    // The modifiers, then the options, each as the cart words it.
    QStringList extras;
    for (const std::vector<Json>* list : {&item.modifiers, &item.options})
        for (const Json& choice : *list)
            extras << chosenModifierText(choice, arabic);
    if (!extras.isEmpty())
        texts2->addWidget(orderLabel(
            extras.join(TranslationTable::screenText(screenKey("kitListSeparator"), texts.languageCode())),
            AppTheme::Tone::muted, card));
    if (orderFilled(item.notes))
        texts2->addWidget(orderLabel(texts.orderItemNote() + QStringLiteral(": ") + *item.notes,
                                     AppTheme::Tone::muted, card));
    row->addLayout(texts2, 1);
    row->addWidget(orderLabel(leftToRightIsland(money(item.totalFils, _order.currency, texts.languageCode())),
                              AppTheme::Weight::bold, card));
    return card;
}

// The total, then reject and accept.
QWidget* OnlineOrderPanel::buildFoot(const OnlineOrderTexts& texts) {
    auto* foot = new QWidget(this);
    foot->setObjectName(QStringLiteral("OnlineOrderFoot"));
    AppTheme::setSurface(foot, AppTheme::Surface::footRule);
    auto* footColumn = new QVBoxLayout(foot);
    footColumn->setContentsMargins(16, 16, 16, 16);
    auto* totalRow = new QHBoxLayout;
    const auto totalLabel = [foot](const QString& text) {
        QLabel* label = orderLabel(text, AppTheme::TextRole::titleLarge, foot);
        AppTheme::setWeight(label, AppTheme::Weight::black);
        AppTheme::setTone(label, AppTheme::Tone::primary);
        return label;
    };
    totalRow->addWidget(totalLabel(texts.common().total()));
    totalRow->addStretch(1);
    totalRow->addWidget(
        totalLabel(leftToRightIsland(money(_order.totalFils, _order.currency, texts.languageCode()))));
    footColumn->addLayout(totalRow);
    footColumn->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    _reject = new AppButton(
        texts.rejectOrder(), [this] { reject(); }, AppButtonVariant::outline, AppButtonSize::large,
        AppGlyph::close, true, foot);
    _reject->setObjectName(QStringLiteral("RejectOrderButton"));
    AppTheme::setTone(_reject, AppTheme::Tone::error);
    _accept = new AppButton(
        texts.acceptOrder(), [this] { accept(); }, AppButtonVariant::primary, AppButtonSize::large,
        AppGlyph::check, true, foot);
    _accept->setObjectName(QStringLiteral("AcceptOrderButton"));
    buttons->addWidget(_reject, 1);
    buttons->addWidget(_accept, 1);
    footColumn->addLayout(buttons);
    return foot;
}

QStringList OnlineOrderPanel::shownTexts() const {
    QStringList texts;
    for (const QLabel* label : findChildren<QLabel*>(QStringLiteral("OrderText")))
        texts << label->text().remove(QChar(0x2066)).remove(QChar(0x2069));
    return texts;
}

void OnlineOrderPanel::refreshProcessing() {
    const std::optional<OnlineOrdersState> state = _orders ? _orders->current() : std::nullopt;
    const bool processing = state && state->processing;
    _accept->setEnabled(!processing);
    _reject->setEnabled(!processing);
    static_cast<AppButton*>(_accept)->setBusy(processing);
}

void OnlineOrderPanel::accept() {
    auto job = [](OnlineOrderPanel* panel, std::shared_ptr<OnlineOrdersController> orders,
                  QString language) -> QCoro::Task<> {
        const PageGuard guard(panel);
        const OnlineOrderTexts texts(language);
        QString message;
        ToastKind kind = ToastKind::success;
        try {
            // False: nothing selected, or a decision already under way; nothing to report.
            if (!co_await orders->acceptSelected()) co_return;
            message = texts.orderAccepted();
        } catch (const std::exception&) {
            message = texts.orderAcceptFailed();
            kind = ToastKind::failure;
        }
        if (guard) AppToast::show(panel, message, kind);
    };
    std::shared_ptr<OnlineOrdersController> orders = _orders;
    const QString language = OnlineOrderTexts(this).languageCode();
    runDetached(QStringLiteral("onlineOrder.accept"),
                [job, this, orders, language] { return job(this, orders, language); });
}

void OnlineOrderPanel::reject() {
    auto job = [](OnlineOrderPanel* panel, std::shared_ptr<OnlineOrdersController> orders,
                  QString language) -> QCoro::Task<> {
        const PageGuard guard(panel);
        const OnlineOrderTexts texts(language);
        ConfirmDialogOptions options;
        options.confirmLabel = texts.rejectOrder();
        options.cancelLabel = texts.goBack();
        options.destructive = true;
        const std::optional<bool> yes = co_await showAppConfirmDialog(panel, texts.rejectOrderMessage(),
                                                                      texts.rejectOrderTitle(), options);
        if (yes != true || !guard) co_return;
        QString message;
        ToastKind kind = ToastKind::success;
        try {
            if (!co_await orders->rejectSelected()) co_return;
            message = texts.orderRejected();
        } catch (const std::exception&) {
            message = texts.orderRejectFailed();
            kind = ToastKind::failure;
        }
        if (guard) AppToast::show(panel, message, kind);
    };
    std::shared_ptr<OnlineOrdersController> orders = _orders;
    const QString language = OnlineOrderTexts(this).languageCode();
    runDetached(QStringLiteral("onlineOrder.reject"),
                [job, this, orders, language] { return job(this, orders, language); });
}

} // namespace tpos

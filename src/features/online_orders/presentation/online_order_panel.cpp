#include "features/online_orders/presentation/online_order_panel.h"

#include "core/money/fils_money.h"
#include "core/utils/detached_task.h"
#include "features/online_orders/application/online_orders_controller.h"
#include "features/pos/presentation/selling_texts.h"
#include "shared/ui/theme/app_colors.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

namespace tpos {

namespace {

bool orderFilled(const std::optional<QString>& value) {
    return value && !value->trimmed().isEmpty();
}

QLabel* orderLabel(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("OrderText"));
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

QLabel* orderBadge(const QString& text, QColor color, QWidget* parent) {
    QColor tint = color;
    tint.setAlphaF(0.12);
    return orderLabel(text,
                      QStringLiteral("background: %1; color: %2; border-radius: 11px; padding: 3px 10px; font-weight: 700;")
                          .arg(tint.name(QColor::HexArgb), color.name()),
                      parent);
}

} // namespace

QString OnlineOrderPanel::money(Fils fils, const QString& currency) {
    return FilsMoney::formatKwdValue(fils) + QLatin1Char(' ') + (currency.isEmpty() ? QStringLiteral("KWD") : currency);
}

OnlineOrderPanel::OnlineOrderPanel(OnlineOrder order, std::shared_ptr<OnlineOrdersController> orders, QWidget* parent)
    : QFrame(parent), _order(std::move(order)), _orders(std::move(orders)) {
    setObjectName(QStringLiteral("OnlineOrderPanel"));
    setStyleSheet(QStringLiteral("#OnlineOrderPanel { background: white; border: 1px solid #E5E5EA; border-radius: 12px; }"));
    const SellingTexts texts(parent);
    const bool arabic = texts.arabic();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("OnlineOrderHead"));
    head->setStyleSheet(QStringLiteral("#OnlineOrderHead { background: rgba(0, 122, 255, 20); border-top-left-radius: 12px;"
                                       " border-top-right-radius: 12px; }"));
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(16, 16, 16, 16);
    auto* badges = new QHBoxLayout;
    badges->addWidget(orderBadge(_order.typeLabel(arabic), QColor::fromRgba(AppColors::primary), head));
    badges->addWidget(orderBadge(texts.websiteSource(), QColor(0x0D, 0x94, 0x88), head));
    badges->addStretch(1);
    headColumn->addLayout(badges);
    headColumn->addSpacing(10);
    QLabel* number = orderLabel(leftToRightIsland(_order.orderNumber), QStringLiteral("font-size: 22px; font-weight: 900;"), head);
    number->setWordWrap(false); // keeps to the start side of the panel in either language
    headColumn->addWidget(number);
    headColumn->addWidget(orderLabel(texts.readOnlyOrder(), QStringLiteral("color: #636366;"), head));
    column->addWidget(head);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto* body = new QWidget(scroll);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(16, 16, 16, 16);
    bodyColumn->setSpacing(6);
    const QString sectionStyle = QStringLiteral("font-size: 16px; font-weight: 800;");
    bodyColumn->addWidget(orderLabel(texts.customerDetails(), sectionStyle, body));
    // Phone, e-mail and civil id read left to right inside the sentence.
    const std::tuple<QString, std::optional<QString>, bool> details[] = {
        {texts.orderName(), _order.customerName, false},        {texts.orderPhone(), _order.customerPhone, true},
        {texts.orderEmail(), _order.customerEmail, true},       {texts.orderCivilId(), _order.customerCivilId, true},
        {texts.orderAddress(), _order.deliveryAddress, false},  {texts.orderTable(), _order.tableLabel, false},
    };
    for (const auto& [label, value, code] : details)
        if (orderFilled(value))
            bodyColumn->addWidget(orderLabel(label + QStringLiteral(": ") + (code ? leftToRightIsland(*value) : *value),
                                             QStringLiteral("color: #1C1C1E;"), body));
    auto* divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E5E5EA;"));
    bodyColumn->addWidget(divider);
    bodyColumn->addWidget(orderLabel(texts.orderItems(), sectionStyle, body));
    for (const OnlineOrderItem& item : _order.items) {
        auto* card = new QFrame(body);
        card->setStyleSheet(QStringLiteral("QFrame { background: #F7F7FA; border-radius: 10px; }"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(10, 8, 10, 8);
        auto* texts2 = new QVBoxLayout;
        const QString name = arabic && !item.nameAr.isEmpty() ? item.nameAr : item.nameEn;
        texts2->addWidget(orderLabel(item.quantity + QStringLiteral("× ") + name, QStringLiteral("font-weight: 700;"), card));
        const QStringList extras = item.modifiers + item.options;
        if (!extras.isEmpty())
            texts2->addWidget(orderLabel(extras.join(QStringLiteral("، ")), QStringLiteral("color: #8E8E93;"), card));
        if (orderFilled(item.notes))
            texts2->addWidget(orderLabel(texts.orderItemNote() + QStringLiteral(": ") + *item.notes,
                                         QStringLiteral("color: #8E8E93;"), card));
        row->addLayout(texts2, 1);
        row->addWidget(orderLabel(leftToRightIsland(money(item.totalFils, _order.currency)), QStringLiteral("font-weight: 700;"), card));
        bodyColumn->addWidget(card);
    }
    const std::pair<QString, std::optional<QString>> notes[] = {{texts.orderNote(), _order.notes},
                                                                 {texts.orderDeliveryNote(), _order.deliveryNotes}};
    for (const auto& [label, value] : notes)
        if (orderFilled(value))
            bodyColumn->addWidget(orderLabel(label + QStringLiteral(": ") + *value,
                                             QStringLiteral("background: rgba(255, 193, 7, 30); border-radius: 12px; padding: 8px;"),
                                             body));
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* foot = new QWidget(this);
    foot->setObjectName(QStringLiteral("OnlineOrderFoot"));
    foot->setStyleSheet(QStringLiteral("#OnlineOrderFoot { border-top: 1px solid #E5E5EA; }"));
    auto* footColumn = new QVBoxLayout(foot);
    footColumn->setContentsMargins(16, 16, 16, 16);
    auto* totalRow = new QHBoxLayout;
    const QString totalStyle = QStringLiteral("font-size: 20px; font-weight: 900; color: #007AFF;");
    totalRow->addWidget(orderLabel(texts.common().total(), totalStyle, foot));
    totalRow->addStretch(1);
    totalRow->addWidget(orderLabel(leftToRightIsland(money(_order.totalFils, _order.currency)), totalStyle, foot));
    footColumn->addLayout(totalRow);
    footColumn->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    _reject = new AppButton(texts.rejectOrder(), [this] { reject(); }, AppButtonVariant::outline, AppButtonSize::large,
                            AppGlyph::close, true, foot);
    _reject->setObjectName(QStringLiteral("RejectOrderButton"));
    _reject->setStyleSheet(QStringLiteral("color: #FF3B30;"));
    _accept = new AppButton(texts.acceptOrder(), [this] { accept(); }, AppButtonVariant::primary, AppButtonSize::large,
                            AppGlyph::check, true, foot);
    _accept->setObjectName(QStringLiteral("AcceptOrderButton"));
    buttons->addWidget(_reject, 1);
    buttons->addWidget(_accept, 1);
    footColumn->addLayout(buttons);
    column->addWidget(foot);

    if (_orders) connect(_orders.get(), &StateNotifierBase::changed, this, [this] { refreshProcessing(); });
    refreshProcessing();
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
    auto job = [](QPointer<OnlineOrderPanel> panel, std::shared_ptr<OnlineOrdersController> orders,
                  QString language) -> QCoro::Task<> {
        const SellingTexts texts(language);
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
        if (panel) AppToast::show(panel, message, kind);
    };
    QPointer<OnlineOrderPanel> panel(this);
    std::shared_ptr<OnlineOrdersController> orders = _orders;
    const QString language = SellingTexts(this).languageCode();
    runDetached(QStringLiteral("onlineOrder.accept"), [job, panel, orders, language] { return job(panel, orders, language); });
}

void OnlineOrderPanel::reject() {
    auto job = [](QPointer<OnlineOrderPanel> panel, std::shared_ptr<OnlineOrdersController> orders,
                  QString language) -> QCoro::Task<> {
        const SellingTexts texts(language);
        ConfirmDialogOptions options;
        options.confirmLabel = texts.rejectOrder();
        options.cancelLabel = texts.goBack();
        options.destructive = true;
        const std::optional<bool> yes =
            co_await showAppConfirmDialog(panel, texts.rejectOrderMessage(), texts.rejectOrderTitle(), options);
        if (yes != true || !panel) co_return;
        QString message;
        ToastKind kind = ToastKind::success;
        try {
            if (!co_await orders->rejectSelected()) co_return;
            message = texts.orderRejected();
        } catch (const std::exception&) {
            message = texts.orderRejectFailed();
            kind = ToastKind::failure;
        }
        if (panel) AppToast::show(panel, message, kind);
    };
    QPointer<OnlineOrderPanel> panel(this);
    std::shared_ptr<OnlineOrdersController> orders = _orders;
    const QString language = SellingTexts(this).languageCode();
    runDetached(QStringLiteral("onlineOrder.reject"), [job, panel, orders, language] { return job(panel, orders, language); });
}

} // namespace tpos

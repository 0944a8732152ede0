#include "features/payments/presentation/payment_methods_page.h"

#include "core/errors/app_exception.h"
#include "core/utils/detached_task.h"
#include "features/payments/data/pos_payment_method_repository.h"
#include "features/payments/presentation/add_pos_payment_method_dialog.h"
#include "features/payments/presentation/payment_methods_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_card.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/page_parts.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "shared/ui/widgets/widget_language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tpos {

PaymentMethodsPage::PaymentMethodsPage(Services services, QWidget* parent)
    : QWidget(parent), _s(std::move(services)) {
    setObjectName(QStringLiteral("PaymentMethodsPage"));
    const PaymentMethodsTexts texts(this);
    const AppLocalizations shared = WidgetLanguage::texts(this);
    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = PageParts::scrollingColumn(this, &column);
    // The title stands in the page's top bar; the body opens with what adding needs and the button.
    auto* header = new QHBoxLayout;
    auto* note = PageParts::note(texts.note(), this);
    note->setObjectName(QStringLiteral("PaymentMethodsNote"));
    header->addWidget(note, 1);
    _add = new AppButton(
        shared.add(),
        [this] {
            runDetached(QStringLiteral("payment_methods.add"), [this]() -> QCoro::Task<> { co_await add(); });
        },
        AppButtonVariant::primary, AppButtonSize::medium, AppGlyph::creditCard, false, this);
    _add->setObjectName(QStringLiteral("PaymentMethodsAdd"));
    header->addWidget(_add);
    column->addLayout(header);
    _rows = new QVBoxLayout;
    _rows->setSpacing(10);
    column->addLayout(_rows);
    column->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PosScaffold(scroll, new PosTopbar(texts.title(), {}, false, {}, this), {}, this));
    connect(_s.context.get(), &StateNotifierBase::changed, this, &PaymentMethodsPage::rebuild);
    rebuild();
}

std::vector<PosPaymentMethod> PaymentMethodsPage::shownMethods(const PosBootstrapController& context) {
    std::vector<PosPaymentMethod> active;
    const std::optional<PosBootstrap> record = context.state().value();
    if (record && record->paymentMethods.is_array()) {
        for (const Json& item : record->paymentMethods) {
            const PosPaymentMethod method = PosPaymentMethod::fromJson(item);
            if (method.isActive) active.push_back(method);
        }
    }
    return active.empty() ? PosPaymentMethod::systemFallback() : active;
}

void PaymentMethodsPage::rebuild() {
    PageParts::clear(_rows);
    const bool rtl = isRightToLeft();
    for (const PosPaymentMethod& method : shownMethods(*_s.context)) {
        auto* body = new QWidget(this);
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        auto* icon = new QLabel(body);
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(AppIcons::glyph(method.isCash ? AppGlyph::payments : AppGlyph::creditCard,
                                        AppTheme::color(AppTheme::Tone::primary))
                            .pixmap(24, 24));
        icon->setObjectName(method.isCash ? QStringLiteral("PaymentMethodCashIcon")
                                          : QStringLiteral("PaymentMethodCardIcon"));
        row->addWidget(icon);
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* first =
            PageParts::heading(rtl ? method.nameAr : method.nameEn, body, AppTheme::TextRole::titleSmall);
        first->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
        first->setObjectName(QStringLiteral("PaymentMethodName"));
        names->addWidget(first);
        auto* other = PageParts::note(rtl ? method.nameEn : method.nameAr, body);
        other->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
        names->addWidget(other);
        row->addLayout(names, 1);
        if (method.isSystem) {
            auto* lock = new QLabel(body);
            lock->setObjectName(QStringLiteral("PaymentMethodLock"));
            lock->setPixmap(AppIcons::lock(AppTheme::color(AppTheme::Tone::secondary)).pixmap(20, 20));
            row->addWidget(lock);
        }
        auto* card = new AppCard(body, 14, {}, std::nullopt, this);
        card->setObjectName(QStringLiteral("PaymentMethodRow"));
        card->setProperty("code", method.code);
        _rows->addWidget(card);
    }
}

QCoro::Task<> PaymentMethodsPage::add() {
    const PageGuard guard(this);
    auto asking = showAddPosPaymentMethodDialog(this);
    const std::optional<NewPaymentMethodNames> names = co_await std::move(asking);
    if (!guard || !names || _adding) co_return;
    _adding = true;
    _add->setBusy(true);
    std::shared_ptr<PosPaymentMethodRepository> methods = _s.methods;
    std::optional<CreatedPaymentMethod> created;
    std::optional<QString> failure;
    try {
        auto creating = methods->create(names->nameAr, names->nameEn);
        created = co_await std::move(creating);
    } catch (const std::exception& error) {
        failure = errorDisplayText(error, WidgetLanguage::of(this));
    }
    if (!guard) co_return;
    const PaymentMethodsTexts texts(this);
    if (failure) {
        AppToast::show(this, texts.needInternet() + *failure, ToastKind::failure);
    } else if (created->refreshFailure) {
        // The server has it: asking again would create it twice.
        AppToast::show(this, texts.createdRefreshLater(), ToastKind::warning);
    } else {
        AppToast::show(this, texts.added(), ToastKind::success);
    }
    _adding = false;
    _add->setBusy(false);
}

} // namespace tpos

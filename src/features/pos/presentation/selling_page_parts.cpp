#include "features/pos/presentation/selling_page_parts.h"

#include "core/errors/app_exception.h"
#include "core/money/fils_money.h"
#include "core/utils/detached_task.h"
#include "features/cart/application/cart_controller.h"
#include "features/catalog/models/pos_category_color_registry.h"
#include "features/invoices/application/pos_invoice_controller.h"
#include "features/invoices/application/refundable_invoices.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/invoices/models/pos_invoice.h"
#include "features/online_orders/application/online_orders_controller.h"
#include "features/pos/presentation/selling_texts.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/staff/models/employee_permission.h"
#include "shared/services/printing/printers/pos_receipt_actions.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/overlay_host.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/widget_language.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

namespace tpos::SellingPageParts {

namespace {

QCoro::Task<> refund(QWidget* context, std::shared_ptr<PosInvoiceController> invoices, PosInvoice invoice) {
    const PageGuard guard(context);
    QWidget* self = context;
    const SellingTexts texts(self);
    QString refusal;
    try {
        co_await invoices->refundInvoice(RefundableInvoices::remainingFils(invoice), invoice,
                                         texts.refundFromPos(), false);
    } catch (const AppException& error) {
        refusal = texts.refundRefused(error.code().value_or(QString()));
    } catch (const std::exception&) {
        refusal = texts.refundRefused(QString());
    }
    if (!guard) co_return;
    if (refusal.isEmpty()) {
        AppToast::show(self, texts.refundQueued(), ToastKind::success);
    } else {
        AppToast::show(self, refusal, ToastKind::failure);
    }
}

} // namespace

QColor categoryChipColor(const QString& categoryId) {
    return PosCategoryColorRegistry::colorOf(
        PosCategoryColorRegistry::colorKeyFor(categoryId).value_or(QString()));
}

QPushButton* categoryChip(const QString& label, QColor color, bool selected, QWidget* parent) {
    auto* chip = new QPushButton(label, parent);
    chip->setObjectName(QStringLiteral("CategoryChip"));
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setMinimumHeight(44);
    QColor tint = color;
    tint.setAlphaF(0.12);
    QColor outline = color;
    outline.setAlphaF(0.3);
    const QColor text = selected ? readableTextOn(color) : AppTheme::color(AppTheme::Tone::onSurface);
    chip->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 22px;"
                       " padding: 0 16px; }")
            .arg(selected ? color.name() : tint.name(QColor::HexArgb), text.name(),
                 selected ? color.name() : outline.name(QColor::HexArgb)));
    AppTheme::setTextRole(chip, AppTheme::TextRole::body, AppTheme::Weight::bold);
    return chip;
}

QString heldTime(UtcTime time) {
    return time.toLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString heldCartTitle(const HeldCart& held, const QString& languageCode) {
    if (const std::optional<QString> number = PosInvoice::displayOrderNumberOf(held.cart.queueNumber))
        return *number;
    if (held.cart.items.empty()) return AppLocalizations(languageCode).empty();
    const QString first = held.cart.items.front().shownName(languageCode == QLatin1String("ar"));
    const auto more = static_cast<qsizetype>(held.cart.items.size()) - 1;
    return more > 0 ? first + QLatin1Char(' ') + leftToRightIsland(QStringLiteral("+%1").arg(more)) : first;
}

// One row of a list sheet: an icon, a title over a subtitle, an amount at the end.
QPushButton* sheetRow(AppGlyph glyph, const QString& title, const QString& subtitle, const QString& amount,
                      QWidget* parent) {
    auto* row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("SheetRow"));
    row->setProperty("rowTitle", title);
    row->setProperty("rowSubtitle", subtitle);
    row->setFocusPolicy(Qt::NoFocus);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(60);
    AppTheme::setShape(row, AppTheme::Shape::listRow);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(12);
    auto* icon = new QLabel(row);
    icon->setPixmap(AppIcons::glyph(glyph, AppTheme::color(AppTheme::Tone::primary)).pixmap(24, 24));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A number reads left to right; a name or a table in Arabic right to left.
    auto* name = new QLabel(ownDirectionIsland(title), row);
    name->setObjectName(QStringLiteral("SheetRowTitle"));
    AppTheme::setTextRole(name, AppTheme::TextRole::bodyLarge, AppTheme::Weight::bold);
    AppTheme::setSurface(name, AppTheme::Surface::transparent);
    auto* when = new QLabel(leftToRightIsland(subtitle), row);
    // A number or a time alone would sit on the left of an Arabic row: keep the reading's start edge.
    name->setAlignment(startEdge(row->layoutDirection()) | Qt::AlignVCenter);
    when->setAlignment(startEdge(row->layoutDirection()) | Qt::AlignVCenter);
    AppTheme::setTextRole(when, AppTheme::TextRole::caption);
    AppTheme::setTone(when, AppTheme::Tone::muted);
    AppTheme::setSurface(when, AppTheme::Surface::transparent);
    texts->addWidget(name);
    texts->addWidget(when);
    auto* money = new QLabel(leftToRightIsland(amount), row);
    AppTheme::setWeight(money, AppTheme::Weight::heavy);
    AppTheme::setTone(money, AppTheme::Tone::primary);
    AppTheme::setSurface(money, AppTheme::Surface::transparent);
    for (QWidget* child : {static_cast<QWidget*>(icon), static_cast<QWidget*>(name),
                           static_cast<QWidget*>(when), static_cast<QWidget*>(money)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    layout->addWidget(money);
    return row;
}

BottomSheet* listSheet(QWidget* context, const QString& objectName, const QString& title,
                       QVBoxLayout** rows) {
    auto* sheet = new BottomSheet(context, 0.6);
    sheet->setObjectName(objectName);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 16, 16, 16);
    auto* heading = new QLabel(title, sheet);
    AppTheme::setTextRole(heading, AppTheme::TextRole::title);
    column->addWidget(heading);
    auto* scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto* body = new QWidget(scroll);
    *rows = new QVBoxLayout(body);
    (*rows)->setContentsMargins(0, 8, 0, 8);
    (*rows)->setSpacing(0);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return sheet;
}

QCoro::Task<> showRefundEntry(QWidget* context, std::shared_ptr<PosInvoiceLocalRepository> records,
                              std::shared_ptr<PosInvoiceController> invoices) {
    const PageGuard guard(context);
    QWidget* self = context;
    const std::vector<PosInvoice> refundable = RefundableInvoices::select(co_await records->all());
    if (!guard) co_return;
    const SellingTexts texts(self);
    if (refundable.empty()) {
        auto* dialog = new AppDialog(texts.common().refund(), self);
        dialog->setObjectName(QStringLiteral("NoRefundableDialog"));
        dialog->addText(texts.noRefundableInvoices());
        QPushButton* close = dialog->addAction(texts.common().close());
        QObject::connect(close, &QPushButton::clicked, dialog,
                         [dialog] { dialog->done(AppDialog::Accepted); });
        co_await awaitDialog(dialog);
        co_return;
    }
    QVBoxLayout* rows = nullptr;
    BottomSheet* sheet =
        listSheet(self, QStringLiteral("RecentReceiptsSheet"), texts.recentReceipts(), &rows);
    // A receipt is found by the number printed on it: the field filters every refundable sale, the
    // list shows the first twenty that match.
    auto* search = new QLineEdit(sheet);
    search->setObjectName(QStringLiteral("RecentReceiptsSearch"));
    search->setPlaceholderText(texts.findReceiptHint());
    search->setClearButtonEnabled(true);
    search->setMinimumHeight(44);
    static_cast<QVBoxLayout*>(sheet->layout())->insertWidget(1, search);
    auto* none = new QLabel(texts.noReceiptWithNumber(), sheet);
    none->setObjectName(QStringLiteral("RecentReceiptsNone"));
    AppTheme::setTone(none, AppTheme::Tone::muted);
    none->hide();
    rows->addWidget(none);
    std::vector<QPushButton*> invoiceRows;
    for (std::size_t i = 0; i < refundable.size(); ++i) {
        const PosInvoice& invoice = refundable[i];
        QPushButton* row = sheetRow(
            AppGlyph::document, RefundableInvoices::label(invoice), heldTime(invoice.createdAt),
            FilsMoney::formatKwd(RefundableInvoices::remainingFils(invoice), texts.languageCode()), sheet);
        const int index = static_cast<int>(i);
        QObject::connect(row, &QPushButton::clicked, sheet,
                         [sheet, index] { sheet->finish(QVariant(index)); });
        rows->addWidget(row);
        invoiceRows.push_back(row);
    }
    rows->addStretch(1);
    const auto filter = [refundable, invoiceRows, none](const QString& query) {
        int shown = 0;
        for (std::size_t i = 0; i < refundable.size(); ++i) {
            const bool wanted =
                shown < RefundableInvoices::listed && RefundableInvoices::matches(refundable[i], query);
            invoiceRows[i]->setVisible(wanted);
            if (wanted) ++shown;
        }
        none->setVisible(shown == 0);
    };
    filter(QString());
    QObject::connect(search, &QLineEdit::textChanged, sheet, filter);
    const std::optional<int> chosen = co_await presentOverlayAs<int>(sheet);
    if (!chosen || !guard) co_return;
    ConfirmDialogOptions options;
    options.confirmLabel = texts.common().refund();
    options.cancelLabel = texts.common().cancel();
    // The question names the sale it refunds: its receipt number and what goes back.
    const PosInvoice& picked = refundable[static_cast<std::size_t>(*chosen)];
    const QString which = leftToRightIsland(RefundableInvoices::label(picked)) + QStringLiteral("  •  ") +
                          texts.money(RefundableInvoices::remainingFils(picked));
    const std::optional<bool> confirmed = co_await showAppConfirmDialog(
        self, texts.refundConfirmMessage() + QLatin1Char('\n') + which, texts.refundFullInvoice(), options);
    if (confirmed != true || !guard) co_return;
    co_await refund(self, invoices, refundable[static_cast<std::size_t>(*chosen)]);
}

QCoro::Task<> payCurrentCart(QWidget* page, PaymentDialog::Services services,
                             std::shared_ptr<PosBootstrapController> context,
                             std::shared_ptr<CartController> cart,
                             std::shared_ptr<PosReceiptActions> receipts,
                             std::function<void(const QString&)> navigate) {
    const PageGuard guard(page);
    services.registerContext = [context] { return context->current(); };
    if (!services.registerContextChanges) services.registerContextChanges = context;
    if (!services.cart) services.cart = cart;
    const std::optional<QString> session = cart->state().sessionId;
    co_await showPaymentDialog(page, std::move(services));
    if (!guard) co_return;
    const Cart& after = cart->state();
    const bool sold = after.items.empty() && after.sessionId != session;
    if (!sold) co_return;
    // With no customer printer the receipt is shown on screen instead.
    const std::optional<PosBootstrap> bootstrap = context->current();
    bool printer = false;
    if (receipts && bootstrap) printer = co_await receipts->hasCustomerPrinter(bootstrap->printers);
    if (guard && !printer && navigate) navigate(RoutePaths::receipt);
}

QWidget* contextStateScreen(std::shared_ptr<PosBootstrapController> context, const QString& loadingText,
                            const QString& what, QWidget* parent) {
    const PosBootstrapState& state = context->state();
    if (state.kind() == PosBootstrapState::Kind::loading)
        return new PosScaffold(new AppLoading(loadingText), nullptr, {}, parent);
    if (state.kind() != PosBootstrapState::Kind::error) return nullptr;
    return new PosScaffold(
        new AppError(state.errorMessage(),
                     [context, what] { runDetached(what, [context] { return context->refresh(); }); }),
        nullptr, {}, parent);
}

bool isProductNotFound(const std::exception& error) {
    const auto* app = dynamic_cast<const AppException*>(&error);
    return app && (app->statusCode() == 404 || app->code() == QStringLiteral("product_not_found"));
}

bool canSell(const PosBootstrapController& context, const ShiftStatusController& shift) {
    const std::optional<PosBootstrap> bootstrap = context.current();
    const bool requireShift = bootstrap && bootstrap->offlineSettings.requireShift;
    return ShiftGuard::canSell(requireShift, shift.state());
}

bool websiteOrderSelected(const OnlineOrdersController* onlineOrders) {
    if (!onlineOrders) return false;
    const std::optional<OnlineOrdersState>& state = onlineOrders->current();
    return state && state->selected.has_value();
}

bool mayDo(const std::function<std::optional<Employee>()>& activeEmployee, EmployeePermission permission) {
    const std::optional<Employee> employee = activeEmployee ? activeEmployee() : std::nullopt;
    return employee && employeeHasPermission(*employee, permission);
}

SellingNavigation navigationOffered(const QWidget* page,
                                    const std::function<std::optional<Employee>()>& activeEmployee,
                                    const std::shared_ptr<ShiftStatusController>& shift) {
    SellingNavigation offered;
    const RouterView* router = RouterView::of(page);
    if (!router) return offered;
    const std::optional<Employee> employee = activeEmployee ? activeEmployee() : std::nullopt;
    const bool shiftOpen = shift && shift->state().isOpen();
    const auto opens = [router, &employee, shiftOpen](const QString& path) {
        return router->table().letsIn(path, employee, shiftOpen);
    };
    offered.shift = opens(RoutePaths::shift);
    offered.invoices = opens(RoutePaths::invoices);
    offered.sync = opens(RoutePaths::sync);
    offered.settings = opens(RoutePaths::settings);
    return offered;
}

void navigate(QWidget* page, const std::function<void(const QString&)>& navigate, const QString& location) {
    if (navigate) {
        navigate(location);
    } else if (RouterView* router = RouterView::of(page)) {
        router->go(location);
    }
}

bool handleFunctionKeys(QWidget* page, QKeyEvent* event, const std::function<void()>& f4,
                        const std::function<void()>& f6, const std::function<void()>& f8) {
    const int key = event->key();
    if ((key != Qt::Key_F4 && key != Qt::Key_F6 && key != Qt::Key_F8) || event->modifiers() != Qt::NoModifier)
        return false;
    event->accept();
    if (OverlayHost::isModalOpen(page)) return true; // a dialog or sheet has the screen
    if (key == Qt::Key_F4) {
        f4();
    } else if (key == Qt::Key_F6) {
        f6();
    } else {
        f8();
    }
    return true;
}

QCoro::Task<std::optional<QString>> chooseHeldCart(QWidget* page, std::shared_ptr<CartController> cart,
                                                   HeldCartTitle titleOf) {
    if (!titleOf) titleOf = heldCartTitle;
    const PageGuard guard(page);
    const std::vector<HeldCart> held = co_await cart->heldCarts();
    if (!guard) co_return std::nullopt;
    const AppLocalizations texts = WidgetLanguage::texts(page);
    QVBoxLayout* rows = nullptr;
    BottomSheet* sheet =
        listSheet(page, QStringLiteral("HeldInvoicesSheet"), texts.t(QStringLiteral("heldInvoices")), &rows);
    if (held.empty()) {
        auto* empty = new QLabel(texts.empty(), sheet);
        empty->setObjectName(QStringLiteral("SheetEmpty"));
        AppTheme::setTone(empty, AppTheme::Tone::muted);
        rows->addWidget(empty);
    }
    for (const HeldCart& entry : held) {
        const QString id = entry.id;
        QPushButton* row =
            sheetRow(AppGlyph::clock, titleOf(entry, texts.languageCode()), heldTime(entry.createdAt),
                     FilsMoney::formatKwd(entry.cart.totalFils(), texts.languageCode()), sheet);
        QObject::connect(row, &QPushButton::clicked, sheet, [sheet, id] { sheet->finish(QVariant(id)); });
        rows->addWidget(row);
    }
    rows->addStretch(1);
    std::optional<QString> chosen = co_await presentOverlayAs<QString>(sheet);
    if (!guard) co_return std::nullopt;
    co_return chosen;
}

} // namespace tpos::SellingPageParts

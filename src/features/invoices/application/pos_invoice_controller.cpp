#include "features/invoices/application/pos_invoice_controller.h"

#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "features/payments/models/payment_state_machine.h"
#include "features/staff/application/employee_session_controller.h"

#include <algorithm>
#include <stdexcept>

namespace tpos {

const Provider<PosInvoiceController> posInvoiceControllerProvider{
    "posInvoiceController", [](ProviderContainer& container) {
        std::shared_ptr<EmployeeSessionController> employees = container.read(activeEmployeeProvider);
        PosInvoiceController::Services services;
        services.commits = container.read(saleCommitRepositoryProvider);
        services.completion = LocalSaleCompletion::fromContainer(container);
        services.stock = container.read(localStockRepositoryProvider);
        services.queueNumbers = container.read(posQueueNumberServiceProvider);
        services.activeEmployee = [employees] { return employees->current(); };
        services.adjustments = container.read(invoiceAdjustmentServiceProvider);
        return std::make_shared<PosInvoiceController>(std::move(services));
    }};

namespace {

struct Refusal {
    const char* code;
    AppExceptionType type;
    const char* textKey;
};

// The codes the payment dialog can meet, with the row of the table that words them.
constexpr Refusal kRefusals[] = {
    {"incomplete_selling_context", AppExceptionType::validation, screenKey("saleRefusedIncompleteContext")},
    {"invalid_invoice_total", AppExceptionType::validation, screenKey("saleRefusedInvalidTotal")},
    {"cart_session_required", AppExceptionType::validation, screenKey("saleRefusedCartSession")},
    {"sale_commit_conflict", AppExceptionType::conflict, screenKey("saleRefusedCommitConflict")},
    // A held or restored copy of an order that was already paid and handed over.
    {"sale_already_completed", AppExceptionType::conflict, screenKey("saleRefusedAlreadyCompleted")},
    {"payment_below_invoice_total", AppExceptionType::validation, screenKey("saleRefusedPaymentBelowTotal")},
    {"insufficient_local_stock", AppExceptionType::validation, screenKey("checkoutInsufficientStock")},
    {"payment_method_required", AppExceptionType::validation, screenKey("checkoutPaymentMethodRequired")},
    {"invalid_payment_entry", AppExceptionType::validation, screenKey("saleRefusedPaymentEntry")},
    {"cash_received_below_cash_payment", AppExceptionType::validation,
     screenKey("saleRefusedCashBelowCashPart")},
    {"payment_breakdown_mismatch", AppExceptionType::validation, screenKey("saleRefusedBreakdownMismatch")},
};

[[noreturn]] void refuse(const char* code) {
    for (const Refusal& refusal : kRefusals) {
        if (std::string_view(refusal.code) == code)
            throw AppException(TableText{refusal.textKey}, refusal.type, std::nullopt,
                               QString::fromLatin1(refusal.code));
    }
    throw std::logic_error(std::string("unknown sale refusal ") + code);
}

bool isCashMethod(const QString& method) {
    return PaymentStateMachine::normalizeMethod(method) == PaymentMethodCode::cash;
}

std::vector<PosPayment> normalizedTenderLines(const std::vector<PosPayment>& lines, Fils total) {
    if (lines.empty()) refuse("payment_method_required");
    std::vector<PosPayment> normalized;
    normalized.reserve(lines.size());
    Fils sum = 0;
    bool overflowed = false;
    for (const PosPayment& line : lines) {
        PosPayment out = line;
        out.method = line.method.trimmed();
        if (out.method.isEmpty() || line.amountFils < 1) refuse("invalid_payment_entry");
        if (isCashMethod(out.method)) {
            const Fils received = line.cashReceivedFils.value_or(line.amountFils);
            if (received < line.amountFils) refuse("cash_received_below_cash_payment");
            out.cashReceivedFils = received;
            out.changeFils = received - line.amountFils;
        } else {
            out.cashReceivedFils = std::nullopt;
            out.changeFils = 0;
        }
        overflowed = overflowed || __builtin_add_overflow(sum, line.amountFils, &sum);
        normalized.push_back(std::move(out));
    }
    if (overflowed || sum != total) refuse("payment_breakdown_mismatch");
    return normalized;
}

// The recorded invoice is the same order as the cart on this register.
bool matchesCart(const PosInvoice& invoice, const Cart& cart, const OfflineSaleRequest& request) {
    if (invoice.items.size() != cart.items.size()) return false;
    for (std::size_t i = 0; i < cart.items.size(); ++i) {
        // The cart line as the commit record holds it: reading a stored line fills some fields
        // (names from the display name), so a live line compared as it is would never match.
        const Json stored = CartItem::fromJson(cart.items[i].toJson()).toJson();
        if (invoice.items[i].toJson().dump() != stored.dump()) return false;
    }
    return invoice.deviceId == request.deviceId && invoice.registerId == request.registerId &&
           invoice.storeId == request.storeId && invoice.totalFils == cart.totalFils();
}

std::optional<QString> nonBlank(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text;
}

// The selling context, the total and the session: checked first, before anything is read.
void checkRequest(const Cart& cart, const OfflineSaleRequest& request) {
    for (const QString* id : {&request.deviceId, &request.registerId, &request.shiftId, &request.cashierId,
                              &request.merchantId, &request.storeId}) {
        if (id->trimmed().isEmpty()) refuse("incomplete_selling_context");
    }
    if (cart.items.empty() || cart.totalFils() < 1) refuse("invalid_invoice_total");
    if (cart.sessionId.value_or(QString()).trimmed().isEmpty()) refuse("cart_session_required");
}

// The commit already recorded for the cart's session is resumed only when it is this cart's and not
// yet handed over. A record that cannot be resumed still blocks the session: a second invoice
// could pay the same order twice.
void checkResumable(const LocalSaleCommit& recorded, const Cart& cart, const OfflineSaleRequest& request) {
    if (recorded.status == LocalSaleCommitStatus::acknowledged) refuse("sale_already_completed");
    if (recorded.invoice.localOfflineUuid.isEmpty() || !matchesCart(recorded.invoice, cart, request))
        refuse("sale_commit_conflict");
}

} // namespace

PosInvoiceController::PosInvoiceController(Services services)
    : StateNotifier<PosInvoiceState>(PosInvoiceState::data(std::nullopt)), _services(std::move(services)) {
    if (!_services.commits || !_services.completion || !_services.stock || !_services.queueNumbers)
        throw std::invalid_argument("PosInvoiceController needs its repositories");
}

QCoro::Task<PosInvoice> PosInvoiceController::createOffline(Cart cart, OfflineSaleRequest request) {
    checkRequest(cart, request);
    const Fils total = cart.totalFils();
    const QString session = cart.sessionId.value_or(QString()).trimmed();

    const std::optional<LocalSaleCommit> recorded = co_await _services.commits->find(session);
    if (recorded) {
        checkResumable(*recorded, cart, request);
        auto resuming = completeAndPublish(*recorded);
        PosInvoice resumed = co_await std::move(resuming);
        co_return resumed;
    }

    const Fils paid = std::max<Fils>(0, request.paidAmountFils);
    if (paid < total) refuse("payment_below_invoice_total");
    auto stockCheck = _services.stock->canSellItems(stockLines(cart.items), request.posMode);
    const bool stockSuffices = co_await std::move(stockCheck);
    if (!stockSuffices) refuse("insufficient_local_stock");
    QString cashierId = request.cashierId;
    if (_services.activeEmployee) {
        const std::optional<Employee> employee = _services.activeEmployee();
        if (employee && !employee->id.trimmed().isEmpty()) cashierId = employee->id.trimmed();
    }
    std::vector<PosPayment> payments = normalizedTenderLines(request.payments, total);

    PosInvoice invoice;
    if (cart.queueNumber && !cart.queueNumber->isEmpty()) {
        invoice.queueNumber = cart.queueNumber;
        invoice.queueBusinessDate = cart.queueBusinessDate;
        invoice.queueSequence = cart.queueSequence;
    } else {
        const PosQueueNumberAllocation allocation =
            co_await _services.queueNumbers->allocate(request.deviceId);
        invoice.queueNumber = allocation.queueNumber;
        invoice.queueBusinessDate = allocation.businessDate;
        invoice.queueSequence = allocation.sequence;
    }
    const UtcTime now = _services.clock->now();
    invoice.localOfflineUuid = _services.newId();
    invoice.deviceId = request.deviceId;
    invoice.registerId = request.registerId;
    invoice.shiftId = request.shiftId;
    invoice.cashierId = cashierId;
    invoice.merchantId = request.merchantId;
    invoice.storeId = request.storeId;
    invoice.storeName = request.storeName;
    invoice.registerName = request.registerName;
    invoice.cashierName = request.cashierName;
    invoice.posMode = request.posMode;
    invoice.items = cart.items;
    invoice.subtotalFils = cart.subtotalFils();
    invoice.discountFils = cart.discountFils;
    invoice.couponDiscountFils = 0;
    invoice.taxFils = cart.taxFils;
    invoice.totalFils = total;
    invoice.paidAmountFils = paid;
    invoice.changeDueFils = paid > total ? paid - total : 0;
    invoice.paymentMethod = request.paymentMethod;
    invoice.manualPaymentLast4 = request.manualPaymentLast4;
    invoice.manualPaymentNote = request.manualPaymentNote;
    invoice.payments = std::move(payments);
    invoice.status = PosInvoiceStatus::paid;
    invoice.refundedAmountFils = 0;
    invoice.syncStatus = SyncStatus::pending;
    invoice.createdAt = now;
    invoice.customerName = request.customerName;
    invoice.customerPhone = request.customerPhone;
    invoice.customerAddress = request.customerAddress;
    invoice.customerCivilId = nonBlank(request.customerCivilId);
    invoice.tableNumber = request.tableNumber;
    invoice.serviceType = request.serviceType;
    invoice.source = QStringLiteral("pos");
    invoice.deliveryFeeFils = request.deliveryFeeFils;

    LocalSaleCommit commit;
    commit.cartSessionId = session;
    // The invoice as it reads back from the store, so the one returned now is the one a resumed
    // commit returns later.
    commit.invoice = PosInvoice::fromJson(invoice.toJson(), now);
    commit.createdAt = now;
    commit.status = LocalSaleCommitStatus::prepared;
    const bool stored = co_await _services.commits->prepare(commit);
    if (!stored) {
        // Another submission of this session recorded its commit first: finish that one.
        const std::optional<LocalSaleCommit> first = co_await _services.commits->findByCartSession(session);
        if (!first || !matchesCart(first->invoice, cart, request)) refuse("sale_commit_conflict");
        commit = *first;
    }
    PosInvoice committed = co_await completeAndPublish(std::move(commit));
    co_return committed;
}

QCoro::Task<bool> PosInvoiceController::checkSale(Cart cart, OfflineSaleRequest request) {
    checkRequest(cart, request);
    const Fils total = cart.totalFils();
    const QString session = cart.sessionId.value_or(QString()).trimmed();
    const std::optional<LocalSaleCommit> recorded = co_await _services.commits->find(session);
    if (recorded) {
        checkResumable(*recorded, cart, request);
        co_return true;
    }
    if (std::max<Fils>(0, request.paidAmountFils) < total) refuse("payment_below_invoice_total");
    auto stockCheck = _services.stock->canSellItems(stockLines(cart.items), request.posMode);
    const bool stockSuffices = co_await std::move(stockCheck);
    if (!stockSuffices) refuse("insufficient_local_stock");
    normalizedTenderLines(request.payments, total);
    if (!cart.queueNumber || cart.queueNumber->isEmpty()) {
        auto queueCheck = _services.queueNumbers->checkReady(request.deviceId);
        co_await std::move(queueCheck);
    }
    co_return false;
}

QCoro::Task<PosInvoice> PosInvoiceController::completeAndPublish(LocalSaleCommit commit) {
    PosInvoice invoice = co_await _services.completion->complete(std::move(commit));
    setState(PosInvoiceState::data(invoice));
    co_return invoice;
}

QCoro::Task<> PosInvoiceController::acknowledgeCompletedSale(Cart cart, PosInvoice invoice) {
    co_await _services.commits->acknowledgeSale(cart.sessionId.value_or(QString()), invoice.localOfflineUuid);
}

QCoro::Task<PosInvoice> PosInvoiceController::voidInvoice(PosInvoice invoice, QString reason) {
    return publishAdjustment(adjustments().voidInvoice(std::move(invoice), std::move(reason)));
}

QCoro::Task<PosInvoice> PosInvoiceController::refundInvoice(Fils amountFils, PosInvoice invoice,
                                                            QString reason, bool restock) {
    return publishAdjustment(
        adjustments().refundInvoice(amountFils, std::move(invoice), std::move(reason), restock));
}

QCoro::Task<PosInvoice> PosInvoiceController::updatePaymentMethod(PosInvoice invoice, QString method) {
    return publishAdjustment(adjustments().updatePaymentMethod(std::move(invoice), std::move(method)));
}

bool PosInvoiceController::financialOperationInProgress() const {
    return _services.adjustments && _services.adjustments->financialOperationInProgress();
}

QCoro::Task<PosInvoice>
PosInvoiceController::publishAdjustment(QCoro::Task<InvoiceAdjustmentOutcome> adjustment) {
    const InvoiceAdjustmentOutcome outcome = co_await std::move(adjustment);
    if (outcome.changed) setState(PosInvoiceState::data(outcome.invoice));
    co_return outcome.invoice;
}

InvoiceAdjustmentService& PosInvoiceController::adjustments() const {
    if (!_services.adjustments)
        throw std::logic_error("PosInvoiceController was built without its adjustments");
    return *_services.adjustments;
}

} // namespace tpos

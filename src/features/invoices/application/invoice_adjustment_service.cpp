#include "features/invoices/application/invoice_adjustment_service.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/localization/translation_table.h"
#include "core/utils/wait_for.h"
#include "features/payments/models/payment_method_codes.h"
#include "features/staff/application/employee_session_controller.h"

#include <stdexcept>

namespace tpos {

const Provider<InvoiceAdjustmentService> invoiceAdjustmentServiceProvider{
    "invoiceAdjustmentService", [](ProviderContainer& container) {
        std::shared_ptr<EmployeeSessionController> session = container.read(activeEmployeeProvider);
        return std::make_shared<InvoiceAdjustmentService>(container.read(offlineStoreProvider),
                                                          [session] { return session->current(); });
    }};

QCoro::Task<InvoiceAdjustmentRecovery> recoverInvoiceAdjustments(ProviderContainer& container) {
    std::shared_ptr<InvoiceAdjustmentService> service = container.read(invoiceAdjustmentServiceProvider);
    auto task = service->recoverPending();
    const InvoiceAdjustmentRecovery recovery = co_await std::move(task);
    if (recovery.completed > 0 || recovery.failed > 0) {
        AppLogger::event(QStringLiteral("invoice_adjustments.recovered"),
                         {{"completed", QString::number(recovery.completed)},
                          {"failed", QString::number(recovery.failed)}});
    }
    co_return recovery;
}

void recoverInvoiceAdjustmentsAtStartup(ProviderContainer& container) {
    try {
        tpos::waitFor(recoverInvoiceAdjustments(container));
    } catch (const std::exception& error) {
        AppLogger::event(QStringLiteral("invoice_adjustments.recovery_failed"),
                         {{"error", errorDisplayText(error)}});
    }
}

namespace {

// A refusal: its code for callers, its wording from the table's invoice adjustments block.
AppException failure(const char* code, AppExceptionType type, const char* textKey) {
    return AppException(TableText{textKey}, type, std::nullopt, QString::fromLatin1(code));
}

AppException validation(const char* code, const char* textKey) {
    return failure(code, AppExceptionType::validation, textKey);
}

QString reasonOrDefault(const QString& reason) {
    const QString trimmed = reason.trimmed();
    return trimmed.isEmpty() ? InvoiceAdjustmentService::defaultReason : trimmed;
}

bool canAdjust(const std::optional<Employee>& employee, EmployeeFlag flag) {
    return employee && employee->can(flag);
}

} // namespace

// Holds the one-adjustment-at-a-time flag; clears it on every way out of the operation.
class InvoiceAdjustmentService::Turn {
public:
    explicit Turn(bool* flag) : _flag(flag) { *_flag = true; }
    Turn(Turn&& other) noexcept : _flag(std::exchange(other._flag, nullptr)) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
        if (_flag) *_flag = false;
    }

private:
    bool* _flag;
};

InvoiceAdjustmentService::InvoiceAdjustmentService(std::shared_ptr<OfflineStore> store,
                                                   ActiveEmployeeSource activeEmployee, UuidGenerator newId,
                                                   std::shared_ptr<const Clock> clock)
    : _store(store), _activeEmployee(std::move(activeEmployee)), _newId(std::move(newId)), _clock(clock),
      _adjustments(store, clock), _invoices(store), _stock(store, clock), _queue(store, uuidV4, clock) {
    if (!_activeEmployee || !_newId)
        throw std::invalid_argument("InvoiceAdjustmentService needs an employee source and an id source");
}

InvoiceAdjustmentService::Turn InvoiceAdjustmentService::takeTurn() {
    if (_inProgress) {
        throw validation("financial_operation_in_progress", screenKey("adjustmentBusy"));
    }
    return Turn(&_inProgress);
}

QCoro::Task<InvoiceAdjustmentOutcome> InvoiceAdjustmentService::voidInvoice(PosInvoice invoice,
                                                                            QString reason) {
    if (!canAdjust(_activeEmployee(), EmployeeFlag::voidOrders)) {
        throw failure("void_permission_required", AppExceptionType::forbidden,
                      screenKey("adjustmentVoidNotAllowed"));
    }
    const Turn turn = takeTurn();
    auto finish = finishPendingFor(invoice.localOfflineUuid);
    const std::optional<Finished> finished = co_await std::move(finish);
    auto read = current(std::move(invoice));
    const PosInvoice stored = co_await std::move(read);
    if (stored.status == PosInvoiceStatus::voided)
        co_return InvoiceAdjustmentOutcome{stored, finished.has_value()};
    if (stored.refundedAmountFils > 0 || stored.status == PosInvoiceStatus::refunded ||
        stored.status == PosInvoiceStatus::partiallyRefunded) {
        throw validation("refunded_invoice_void_forbidden", screenKey("adjustmentRefundedNotVoidable"));
    }
    const QString why = reasonOrDefault(reason);
    PosInvoiceChange change;
    change.status = PosInvoiceStatus::voided;
    change.voidReason = why;
    auto task = apply(InvoiceAdjustment::voidOf(stored.copyWith(change), why));
    co_return co_await std::move(task);
}

QCoro::Task<InvoiceAdjustmentOutcome>
InvoiceAdjustmentService::refundInvoice(Fils amountFils, PosInvoice invoice, QString reason, bool restock) {
    if (!canAdjust(_activeEmployee(), EmployeeFlag::refund)) {
        throw failure("refund_permission_required", AppExceptionType::forbidden,
                      screenKey("adjustmentRefundNotAllowed"));
    }
    const Turn turn = takeTurn();
    auto finish = finishPendingFor(invoice.localOfflineUuid);
    const std::optional<Finished> finished = co_await std::move(finish);
    if (finished && finished->adjustment.kind == InvoiceAdjustmentKind::refund &&
        finished->adjustment.amountFils == amountFils && finished->adjustment.restock == restock) {
        co_return InvoiceAdjustmentOutcome{finished->invoice, true};
    }
    auto read = current(std::move(invoice));
    const PosInvoice stored = co_await std::move(read);
    if (stored.status == PosInvoiceStatus::voided) {
        throw validation("voided_invoice_refund_forbidden", screenKey("adjustmentVoidedNotRefundable"));
    }
    if (stored.status == PosInvoiceStatus::refunded) {
        throw validation("invoice_already_refunded", screenKey("adjustmentAlreadyRefunded"));
    }
    const QString why = reasonOrDefault(reason);
    const Fils remaining = stored.totalFils - stored.refundedAmountFils;
    if (amountFils <= 0 || amountFils > remaining) {
        throw validation("invalid_refund_amount", screenKey("adjustmentRefundAmountInvalid"));
    }
    const Fils refunded = stored.refundedAmountFils + amountFils;
    PosInvoiceChange change;
    change.status =
        refunded < stored.totalFils ? PosInvoiceStatus::partiallyRefunded : PosInvoiceStatus::refunded;
    change.refundedAmountFils = refunded;
    change.refundReason = why;
    auto task =
        apply(InvoiceAdjustment::refundOf(stored.copyWith(change), _newId(), amountFils, why, restock));
    co_return co_await std::move(task);
}

QCoro::Task<InvoiceAdjustmentOutcome> InvoiceAdjustmentService::updatePaymentMethod(PosInvoice invoice,
                                                                                    QString method) {
    // The right to change what a sale took is that of taking money back: refund or void.
    const std::optional<Employee> employee = _activeEmployee();
    if (!canAdjust(employee, EmployeeFlag::refund) && !canAdjust(employee, EmployeeFlag::voidOrders)) {
        throw failure("payment_update_permission_required", AppExceptionType::forbidden,
                      screenKey("adjustmentPaymentChangeNotAllowed"));
    }
    const StandardPaymentMethod* standard = PaymentMethods::standardOf(method);
    if (!standard || !standard->changeChoice) {
        throw validation("invalid_payment_method", screenKey("adjustmentPaymentMethodUnsupported"));
    }
    const Turn turn = takeTurn();
    auto finish = finishPendingFor(invoice.localOfflineUuid);
    const std::optional<Finished> finished = co_await std::move(finish);
    auto read = current(std::move(invoice));
    const PosInvoice stored = co_await std::move(read);
    if (stored.status == PosInvoiceStatus::voided) {
        throw validation("voided_invoice_payment_update_forbidden",
                         screenKey("adjustmentVoidedPaymentUnchangeable"));
    }
    const QString& code = standard->code;
    if (stored.paymentMethod == code && stored.payments.size() == 1)
        co_return InvoiceAdjustmentOutcome{stored, finished.has_value()};

    PosPayment line;
    line.method = code;
    line.amountFils = stored.totalFils;
    if (standard->kind == PaymentKind::cash) line.cashReceivedFils = stored.totalFils;
    line.changeFils = 0;
    PosInvoiceChange change;
    change.paymentMethod = code;
    change.payments = std::vector<PosPayment>{line};
    change.paidAmountFils = stored.totalFils;
    change.changeDueFils = 0;
    change.clearManualPaymentDetails = true;
    // The payment it replaces stays with the invoice.
    InvoiceHistoryEntry entry;
    entry.operationUuid = _newId();
    entry.changedAt = _clock->now();
    if (employee) entry.employeeId = employee->id;
    entry.paymentMethod = code;
    entry.previousPaymentMethod = stored.paymentMethod;
    entry.previousPayments = stored.payments;
    entry.previousPaidAmountFils = stored.paidAmountFils;
    entry.previousChangeDueFils = stored.changeDueFils;
    entry.previousManualPaymentLast4 = stored.manualPaymentLast4;
    entry.previousManualPaymentNote = stored.manualPaymentNote;
    const QString updateUuid = entry.operationUuid;
    change.historyEntry = std::move(entry);
    auto task = apply(InvoiceAdjustment::paymentUpdateOf(stored.copyWith(change), updateUuid));
    co_return co_await std::move(task);
}

QCoro::Task<InvoiceAdjustmentRecovery> InvoiceAdjustmentService::recoverPending() {
    const Turn turn = takeTurn();
    InvoiceAdjustmentRecovery recovery;
    auto read = _adjustments.pending();
    const std::vector<InvoiceAdjustment> pending = co_await std::move(read);
    for (const InvoiceAdjustment& adjustment : pending) {
        try {
            auto task = complete(adjustment, false);
            co_await std::move(task);
            ++recovery.completed;
        } catch (const std::exception& error) {
            ++recovery.failed;
            AppLogger::event(QStringLiteral("invoice_adjustments.recovery_failed"),
                             {{"id", adjustment.id}, {"error", errorDisplayText(error)}});
        }
    }
    co_return recovery;
}

QCoro::Task<std::optional<InvoiceAdjustmentService::Finished>>
InvoiceAdjustmentService::finishPendingFor(QString invoiceUuid) {
    auto read = _adjustments.pendingFor(std::move(invoiceUuid));
    const std::vector<InvoiceAdjustment> pending = co_await std::move(read);
    // An earlier change of this invoice that did not finish comes first; otherwise this one
    // would be worked out from a copy that misses it.
    std::optional<Finished> last;
    for (const InvoiceAdjustment& adjustment : pending) {
        auto task = complete(adjustment, false);
        PosInvoice saved = co_await std::move(task);
        last = Finished{adjustment, std::move(saved)};
    }
    co_return last;
}

QCoro::Task<PosInvoice> InvoiceAdjustmentService::current(PosInvoice given) {
    // Its record could never be finished: it names no invoice to save.
    if (given.localOfflineUuid.isEmpty())
        throw std::invalid_argument("an invoice without a local offline UUID cannot be changed");
    auto read = _invoices.find(given.localOfflineUuid);
    std::optional<PosInvoice> stored = co_await std::move(read);
    if (stored) co_return std::move(*stored);
    co_return given;
}

QCoro::Task<InvoiceAdjustmentOutcome> InvoiceAdjustmentService::apply(InvoiceAdjustment adjustment) {
    adjustment.createdAt = _clock->now();
    auto task = complete(std::move(adjustment), true);
    PosInvoice saved = co_await std::move(task);
    co_return InvoiceAdjustmentOutcome{std::move(saved), true};
}

QCoro::Task<PosInvoice> InvoiceAdjustmentService::complete(InvoiceAdjustment adjustment, bool fresh) {
    if (fresh) {
        // Durable before anything it changes: the invoices, the queue and the record may live in
        // different files, and a power cut must not keep the effect without its intent.
        auto record = _adjustments.put(adjustment);
        co_await std::move(record);
        co_await _store->flush();
    }
    const bool isVoid = adjustment.kind == InvoiceAdjustmentKind::voidSale;
    PosInvoice saved;
    if (adjustment.status == InvoiceAdjustmentStatus::prepared) {
        if (isVoid) {
            auto reverse = _stock.reverseSaleForVoid(adjustment.invoice.stockSale());
            co_await std::move(reverse);
        }
        // Applied to the latest stored copy as one link of the invoice chain, so server fields
        // written meanwhile (or while this change waits its turn) survive.
        PosInvoiceLocalRepository::InvoiceChange apply =
            [adjustment](const std::optional<PosInvoice>& stored) {
                return std::optional<PosInvoice>(stored ? adjustment.applyTo(*stored) : adjustment.invoice);
            };
        auto save = _invoices.update(adjustment.invoiceUuid, std::move(apply));
        const std::optional<PosInvoice> written = co_await std::move(save);
        saved = written.value_or(adjustment.invoice);
        adjustment.status = InvoiceAdjustmentStatus::invoiceSaved;
        adjustment.updatedAt = _clock->now();
        auto mark = _adjustments.put(adjustment);
        co_await std::move(mark);
    } else {
        // Saved before the stop; synchronisation may have written to it since.
        auto read = _invoices.find(adjustment.invoiceUuid);
        const std::optional<PosInvoice> stored = co_await std::move(read);
        saved = stored.value_or(adjustment.invoice);
    }
    if (adjustment.kind == InvoiceAdjustmentKind::refund && adjustment.restock) {
        auto restock = _stock.applyRefund(adjustment.invoice.stockSale(), adjustment.operationUuid);
        co_await std::move(restock);
    }
    auto enqueue = _queue.enqueue(QStringLiteral("pos_invoice"), adjustment.queueEntityUuid(),
                                  adjustment.queueOperation(), adjustment.queuePayload(saved),
                                  adjustment.queueIdempotencyKey());
    co_await std::move(enqueue);
    // Durable before the record that would redo it goes (they live in different files).
    co_await _store->flush();
    auto retire = _adjustments.remove(adjustment.id);
    co_await std::move(retire);
    co_await _store->flush();
    co_return saved;
}

} // namespace tpos

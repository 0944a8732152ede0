#include "features/dashboard/application/dashboard_data.h"

#include "core/errors/app_exception.h"
#include "core/money/fils_arithmetic.h"
#include "core/offline/offline_queue.h"
#include "core/utils/detached_task.h"
#include "features/invoices/application/pos_invoice_controller.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/payments/models/payment_method_codes.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/sync/data/sync_service.h"

#include <QPointer>
#include <algorithm>

namespace tpos {

const Provider<DashboardDataController> dashboardDataProvider{
    "dashboardData", [](ProviderContainer& container) {
        DashboardDataController::Sources sources{
            container.read(posInvoiceLocalRepositoryProvider), container.read(offlineQueueProvider),
            container.read(shiftStatusControllerProvider), container.read(posInvoiceControllerProvider)};
        auto controller = std::make_shared<DashboardDataController>(std::move(sources));
        DashboardDataController::followSync(controller, *container.read(syncServiceProvider));
        controller->invalidate();
        return controller;
    }};

std::optional<Fils> DashboardFigures::netPaymentFils(const PosInvoice& invoice, const QStringList& methods) {
    if (invoice.totalFils < 1 || invoice.status == PosInvoiceStatus::voided) return 0;
    std::optional<Fils> paid = 0;
    for (const PosPayment& payment : invoice.payments) {
        if (methods.contains(payment.method.trimmed().toLower()))
            paid = FilsArithmetic::checkedAdd(paid, payment.amountFils);
    }
    if (!paid) return std::nullopt;
    return FilsArithmetic::checkedShare(invoice.netSaleFils(), *paid, invoice.totalFils);
}

DashboardFigures DashboardFigures::of(const DashboardData& data) {
    using namespace FilsArithmetic;
    static const QStringList cash{PaymentMethodCode::cash};
    static const QStringList knet{PaymentMethodCode::knet};
    static const QStringList card{PaymentMethodCode::card, PaymentMethodCode::other};
    DashboardFigures figures;
    for (const PosInvoice& invoice : data.invoices) {
        figures.shiftSalesFils = checkedAdd(figures.shiftSalesFils, invoice.netSaleFils());
        ++figures.invoiceCount;
        figures.cashFils = checkedAdd(figures.cashFils, netPaymentFils(invoice, cash));
        figures.knetAndCardFils =
            checkedAdd(figures.knetAndCardFils,
                       checkedAdd(netPaymentFils(invoice, knet), netPaymentFils(invoice, card)));
    }
    for (const OfflineQueueEntry& entry : data.queue) {
        if (entry.status == SyncStatus::pending || entry.status == SyncStatus::failed)
            ++figures.pendingOperations;
    }
    return figures;
}

namespace {

QCoro::Task<DashboardData> readDashboardData(std::shared_ptr<PosInvoiceLocalRepository> invoices,
                                             std::shared_ptr<OfflineQueue> queue, ShiftState shift) {
    auto readingInvoices = invoices->all();
    std::vector<PosInvoice> all = co_await std::move(readingInvoices);
    auto readingQueue = queue->all();
    DashboardData data;
    data.queue = co_await std::move(readingQueue);
    // The shift's sales by its id or by the local id it was opened under offline.
    for (PosInvoice& invoice : all) {
        if (shift.answersTo(invoice.shiftId)) data.invoices.push_back(std::move(invoice));
    }
    co_return data;
}

} // namespace

DashboardDataController::DashboardDataController(Sources sources)
    : StateNotifier(DashboardDataState::loading()), _s(std::move(sources)) {
    connect(_s.shift.get(), &StateNotifierBase::changed, this, &DashboardDataController::invalidate);
    if (_s.invoiceEvents)
        connect(_s.invoiceEvents.get(), &StateNotifierBase::changed, this,
                &DashboardDataController::invalidate);
}

void DashboardDataController::followSync(const std::shared_ptr<DashboardDataController>& data,
                                         SyncService& sync) {
    const std::weak_ptr<DashboardDataController> weak = data;
    sync.addRunFinishedListener([weak] {
        if (const std::shared_ptr<DashboardDataController> controller = weak.lock()) controller->invalidate();
    });
}

void DashboardDataController::invalidate() {
    runDetached(QStringLiteral("dashboard.data"), [this]() { return compute(); });
}

QCoro::Task<> DashboardDataController::compute() {
    const std::uint64_t generation = ++_generation;
    if (!state().hasValue()) setState(DashboardDataState::loading());
    // The controller may be gone when the reads come back (tests; the process ending).
    const QPointer<DashboardDataController> self(this);
    std::optional<DashboardData> data;
    QString failure;
    try {
        auto reading = readDashboardData(_s.invoices, _s.queue, _s.shift->state());
        data = co_await std::move(reading);
    } catch (const std::exception& error) {
        failure = errorDisplayText(error);
    }
    if (!self || generation != self->_generation) co_return;
    self->setState(data ? DashboardDataState::data(std::move(*data)) : DashboardDataState::error(failure));
}

} // namespace tpos

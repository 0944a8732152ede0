#include "features/shift/application/shift_records.h"

#include "features/cart/data/held_cart_local_repository.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/shift/application/shift_status_controller.h"

#include <algorithm>

namespace tpos {

const Provider<ShiftRecords> shiftRecordsProvider{
    "shiftRecords", [](ProviderContainer& container) {
        return std::make_shared<ShiftRecords>(
            container.read(shiftStatusControllerProvider), container.read(posInvoiceLocalRepositoryProvider),
            std::make_shared<HeldCartLocalRepository>(container.read(offlineStoreProvider),
                                                      std::make_shared<SystemClock>()));
    }};

ShiftRecords::ShiftRecords(std::shared_ptr<ShiftStatusController> shifts,
                           std::shared_ptr<PosInvoiceLocalRepository> invoices,
                           std::shared_ptr<HeldCartLocalRepository> held)
    : _shifts(std::move(shifts)), _invoices(std::move(invoices)), _held(std::move(held)) {}

QCoro::Task<ShiftRecords::OpenOrders> ShiftRecords::openOrders() {
    OpenOrders open;
    if (!_held) co_return open;
    auto read = _held->all();
    const std::vector<HeldCart> held = co_await std::move(read);
    for (const HeldCart& order : held) {
        ++open.held;
        if (order.cart.hasKitchenDispatch()) ++open.withKitchen;
    }
    co_return open;
}

QCoro::Task<std::vector<ShiftState>> ShiftRecords::history() {
    auto read = _shifts->history();
    co_return co_await std::move(read);
}

QCoro::Task<std::vector<PosInvoice>> ShiftRecords::invoicesOf(ShiftState shift) {
    auto read = _invoices->all();
    std::vector<PosInvoice> all = co_await std::move(read);
    std::vector<PosInvoice> kept;
    for (PosInvoice& invoice : all) {
        if (shift.answersTo(invoice.shiftId)) kept.push_back(std::move(invoice));
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const PosInvoice& a, const PosInvoice& b) { return a.createdAt > b.createdAt; });
    co_return kept;
}

QCoro::Task<ShiftRecords::Details> ShiftRecords::details(QString shiftId) {
    Details details;
    auto read = _shifts->history();
    const std::vector<ShiftState> shifts = co_await std::move(read);
    // By its id first; the local id of a shift the server numbered since (a page opened on it).
    auto found = std::find_if(shifts.begin(), shifts.end(),
                              [&](const ShiftState& shift) { return shift.shiftId == shiftId; });
    if (found == shifts.end()) {
        found = std::find_if(shifts.begin(), shifts.end(),
                             [&](const ShiftState& shift) { return shift.localId == shiftId; });
    }
    ShiftState selection;
    selection.shiftId = shiftId;
    if (found != shifts.end()) {
        details.shift = *found;
        selection = *found;
    }
    auto invoices = invoicesOf(selection);
    details.invoices = co_await std::move(invoices);
    co_return details;
}

QCoro::Task<ShiftCloseReport> ShiftRecords::closingReport(ShiftState shift) {
    auto invoices = invoicesOf(std::move(shift));
    const std::vector<PosInvoice> shiftInvoices = co_await std::move(invoices);
    co_return ShiftCloseReport::fromInvoices(shiftInvoices);
}

} // namespace tpos

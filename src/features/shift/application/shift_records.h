#pragma once

#include "core/utils/provider_container.h"
#include "features/invoices/models/pos_invoice.h"
#include "features/shift/models/shift_close_report.h"
#include "features/shift/models/shift_state.h"

#include <qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

class HeldCartLocalRepository;
class PosInvoiceLocalRepository;
class ShiftStatusController;

// What the shift screens read about recorded shifts, all from this terminal's own store: the
// history, one shift with its invoices, and the figures of a shift computed from its invoices.
class ShiftRecords {
public:
    // Without `held`, no held order is counted.
    ShiftRecords(std::shared_ptr<ShiftStatusController> shifts,
                 std::shared_ptr<PosInvoiceLocalRepository> invoices,
                 std::shared_ptr<HeldCartLocalRepository> held = nullptr);

    // The held orders parked on this register, and how many of them the kitchen already has.
    struct OpenOrders {
        int held = 0;
        int withKitchen = 0;
    };

    struct Details {
        std::optional<ShiftState> shift;  // none when the history holds no record with this id
        std::vector<PosInvoice> invoices; // newest first
    };

    // Every shift recorded here, newest opening first.
    QCoro::Task<std::vector<ShiftState>> history();
    // The invoices of the shift (by its id, or by the local id it was opened under), newest first.
    QCoro::Task<std::vector<PosInvoice>> invoicesOf(ShiftState shift);
    // The shift whose id or local id is `shiftId`, with its invoices; without such a record, the
    // invoices whose shift id is exactly `shiftId`.
    QCoro::Task<Details> details(QString shiftId);
    // The figures of the shift before it is closed; throws what the store or the figures throw.
    QCoro::Task<ShiftCloseReport> closingReport(ShiftState shift);
    // The orders still held when the shift is about to close; throws what the store throws.
    QCoro::Task<OpenOrders> openOrders();

private:
    std::shared_ptr<ShiftStatusController> _shifts;
    std::shared_ptr<PosInvoiceLocalRepository> _invoices;
    std::shared_ptr<HeldCartLocalRepository> _held;
};

extern const Provider<ShiftRecords> shiftRecordsProvider;

} // namespace tpos

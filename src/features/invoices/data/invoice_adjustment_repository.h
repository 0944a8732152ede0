#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "features/invoices/models/invoice_adjustment.h"

#include <qcorotask.h>

#include <memory>
#include <vector>

namespace tpos {

// The write-ahead records of invoice adjustments in "invoice_adjustments". Only unfinished
// adjustments are kept, so the collection stays small.
class InvoiceAdjustmentRepository {
public:
    static inline const QString collection = QStringLiteral("invoice_adjustments");

    explicit InvoiceAdjustmentRepository(
        std::shared_ptr<OfflineStore> store,
        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    // Stores the record under its id, replacing what was there.
    QCoro::Task<> put(InvoiceAdjustment adjustment);
    QCoro::Task<> remove(QString id);
    // Every readable record, oldest first; a record that cannot be read is logged and left alone.
    QCoro::Task<std::vector<InvoiceAdjustment>> pending();
    QCoro::Task<std::vector<InvoiceAdjustment>> pendingFor(QString invoiceUuid);

private:
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
};

} // namespace tpos

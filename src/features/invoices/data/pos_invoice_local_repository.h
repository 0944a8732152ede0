#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/provider_container.h"
#include "features/invoices/models/pos_invoice.h"

#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// The invoices of this device, in the collection "invoices" under their local offline UUID.
class PosInvoiceLocalRepository {
public:
    static inline const QString collection = QStringLiteral("invoices");

    explicit PosInvoiceLocalRepository(std::shared_ptr<OfflineStore> store);

    // Replaces any earlier version of the invoice.
    QCoro::Task<> save(PosInvoice invoice);
    QCoro::Task<std::optional<PosInvoice>> find(QString localOfflineUuid);
    // In the store's order; screens sort.
    QCoro::Task<std::vector<PosInvoice>> all();

private:
    std::shared_ptr<OfflineStore> _store;
};

extern const Provider<PosInvoiceLocalRepository> posInvoiceLocalRepositoryProvider;

} // namespace tpos

#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/provider_container.h"
#include "core/utils/serial_chain.h"
#include "features/invoices/models/pos_invoice.h"

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// The invoices of this device, in the collection "invoices" under their local offline UUID.
//
// Every write of an invoice in the process (sale commit, void, refund, payment change, the
// server's answers written back by synchronisation) runs on one chain shared by every instance, so
// a read-modify-write never loses a change made between its read and its write.
class PosInvoiceLocalRepository {
public:
    static inline const QString collection = QStringLiteral("invoices");
    // Gets the stored record (none when absent) and returns what to store, or none to store nothing.
    using RecordChange = std::function<std::optional<Json>(const std::optional<Json>& stored)>;
    using InvoiceChange = std::function<std::optional<PosInvoice>(const std::optional<PosInvoice>& stored)>;

    explicit PosInvoiceLocalRepository(std::shared_ptr<OfflineStore> store);

    // Replaces any earlier version of the invoice.
    QCoro::Task<> save(PosInvoice invoice);
    // Reads, changes and writes one invoice as one link of the chain; returns what was stored.
    // The raw form keeps keys this build does not know.
    QCoro::Task<std::optional<Json>> updateRecord(QString localOfflineUuid, RecordChange change);
    QCoro::Task<std::optional<PosInvoice>> update(QString localOfflineUuid, InvoiceChange change);
    QCoro::Task<std::optional<PosInvoice>> find(QString localOfflineUuid);
    // In the store's order; screens sort.
    QCoro::Task<std::vector<PosInvoice>> all();

    // The process-wide chain of invoice writes, for callers that must write an invoice together
    // with other records in one link (the sale commit).
    static SerialChain& writeChain();

private:
    std::shared_ptr<OfflineStore> _store;
};

extern const Provider<PosInvoiceLocalRepository> posInvoiceLocalRepositoryProvider;

} // namespace tpos

#pragma once

#include "core/offline/offline_queue.h"
#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/uuid.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/invoices/data/sale_commit_repository.h"
#include "features/invoices/models/local_sale_commit.h"

#include <qcorotask.h>

#include <memory>

namespace tpos {

// Finishes a prepared sale commit on this device: stores the invoice, moves stock, queues the sale
// for the server and marks the commit complete, then forces the writes to disk. Every step finds
// its earlier result, so a commit stopped at any point is finished by running this again, from the
// payment dialog or at start-up.
class LocalSaleCompletion {
public:
    static inline const QString conflictsCollection = QStringLiteral("conflicts");

    LocalSaleCompletion(std::shared_ptr<OfflineStore> store, std::shared_ptr<SaleCommitRepository> commits,
                        std::shared_ptr<PosInvoiceLocalRepository> invoices,
                        std::shared_ptr<LocalStockRepository> stock, std::shared_ptr<OfflineQueue> queue,
                        std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
                        UuidGenerator newId = uuidV4);

    // Builds it on the container's store and repositories.
    static std::shared_ptr<LocalSaleCompletion> fromContainer(ProviderContainer& container);

    // The invoice as it is stored once the sale is complete. An invoice already stored under the
    // commit's UUID is never overwritten: a void, refund or synchronisation may have changed it.
    // A stock ledger that no longer matches a half-done movement does not keep the paid sale off
    // the queue: the sale completes and the discrepancy is left as an open conflict for a manager.
    // Storage errors reach the caller; the commit keeps the status it reached.
    QCoro::Task<PosInvoice> complete(LocalSaleCommit commit);

private:
    QCoro::Task<> recordStockConflict(PosInvoice invoice, QString reason);

    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<SaleCommitRepository> _commits;
    std::shared_ptr<PosInvoiceLocalRepository> _invoices;
    std::shared_ptr<LocalStockRepository> _stock;
    std::shared_ptr<OfflineQueue> _queue;
    std::shared_ptr<const Clock> _clock;
    UuidGenerator _newId;
};

} // namespace tpos

#pragma once

#include "core/offline/offline_queue_entry.h"
#include "core/offline/offline_store.h"
#include "core/utils/clock.h"

#include <qcorotask.h>

#include <memory>

namespace tpos {

class LocalStockRepository;
class PosInvoiceLocalRepository;

// Writes what the server answered for an accepted queue entry back into the local record: server
// ids and numbers of invoices, server shift ids, canonical customers, settled stock movements.
// Every write is idempotent, so an entry sent again after a lost reply or a crash (the server
// answers a repeated idempotency key with its first result) changes nothing more.
class SyncWriteBack {
public:
    SyncWriteBack(std::shared_ptr<OfflineStore> store, std::shared_ptr<PosInvoiceLocalRepository> invoices,
                  std::shared_ptr<LocalStockRepository> stock, std::shared_ptr<const Clock> clock);

    QCoro::Task<> apply(OfflineQueueEntry entry, Json result);

private:
    QCoro::Task<> invoice(OfflineQueueEntry entry, Json result);
    QCoro::Task<> shift(OfflineQueueEntry entry, Json result);
    QCoro::Task<> customer(OfflineQueueEntry entry, Json result);
    QCoro::Task<> couponRedemption(OfflineQueueEntry entry, Json result);

    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<PosInvoiceLocalRepository> _invoices;
    std::shared_ptr<LocalStockRepository> _stock;
    std::shared_ptr<const Clock> _clock;
};

} // namespace tpos

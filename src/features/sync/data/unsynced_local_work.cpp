#include "features/sync/data/unsynced_local_work.h"

#include "core/offline/offline_queue.h"
#include "core/offline/offline_queue_entry.h"
#include "features/customers/data/pos_customer_repository.h"
#include "features/inventory/data/inventory_local_repository.h"
#include "features/invoices/data/invoice_adjustment_repository.h"
#include "features/invoices/data/sale_commit_repository.h"

namespace tpos {

QCoro::Task<UnsyncedLocalWork> UnsyncedLocalWork::count(std::shared_ptr<OfflineStore> store) {
    UnsyncedLocalWork work;
    const std::vector<Json> queued = co_await store->getAll(OfflineQueue::collection);
    for (const Json& record : queued) {
        try {
            if (OfflineQueueEntry::fromJson(record).status != SyncStatus::synced) ++work.queueEntries;
        } catch (const std::exception&) {
            ++work.queueEntries; // an unreadable entry is not known to be on the server
        }
    }
    for (const QString& collection :
         {SaleCommitRepository::openCollection, InvoiceAdjustmentRepository::collection,
          InventoryLocalRepository::openCollection}) {
        const std::vector<OfflineStoreEntry> open = co_await store->getAllEntries(collection);
        for (const OfflineStoreEntry& entry : open) {
            // An inventory entry being taken back owes the server nothing.
            if (collection == InventoryLocalRepository::openCollection &&
                InventoryLocalRepository::isWithdrawing(entry.value))
                continue;
            ++work.unfinishedOperations;
        }
    }
    const std::vector<Json> customers = co_await store->getAll(PosCustomerRepository::collection);
    for (const Json& customer : customers) {
        const Json mark =
            customer.is_object() ? customer.value(PosCustomerRepository::queuePendingKey, Json()) : Json();
        if (mark.is_string() && !mark.get<std::string>().empty()) ++work.unqueuedRecords;
    }
    co_return work;
}

} // namespace tpos

#pragma once

#include "core/offline/offline_store.h"

#include <qcorotask.h>

namespace tpos {

// What the terminal holds that the server has not accepted yet, and that wiping the store would
// lose for good: outbound queue entries not synced (unreadable ones included), sales, voids,
// refunds and inventory adjustments stopped before they were queued (not an inventory entry whose
// failure was reported: it is being taken back), and customers whose queue entry is still owed. Store
// switches and sign-ins with another account refuse while it is not 0.
struct UnsyncedLocalWork {
    int queueEntries = 0;
    int unfinishedOperations = 0; // sale commits, invoice and inventory adjustments in progress
    int unqueuedRecords = 0;      // records marked as owing their queue entry

    int total() const { return queueEntries + unfinishedOperations + unqueuedRecords; }

    static QCoro::Task<UnsyncedLocalWork> count(std::shared_ptr<OfflineStore> store);
};

} // namespace tpos

#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/provider_container.h"
#include "features/invoices/application/local_sale_completion.h"
#include "features/invoices/data/sale_commit_repository.h"

#include <qcorotask.h>

#include <memory>

namespace tpos {

struct SaleCommitRecoveryResult {
    int completed = 0; // commits finished now
    int failed = 0;    // left for the next start (logged)
    bool clearedCart = false;

    friend bool operator==(const SaleCommitRecoveryResult&, const SaleCommitRecoveryResult&) = default;
};

// Finishes, at start-up, every sale that stopped before it was complete (invoice, stock, queue),
// without waiting for a cashier to pay the same cart again. Then, when the cart restored at the
// next screen belongs to a sale that is already complete, the cart is cleared and the sale
// acknowledged, so the paid order can never be rung up a second time.
QCoro::Task<SaleCommitRecoveryResult> recoverSaleCommits(std::shared_ptr<OfflineStore> store,
                                                         std::shared_ptr<SaleCommitRepository> commits,
                                                         std::shared_ptr<LocalSaleCompletion> completion);
// The same on the container's store and repositories.
QCoro::Task<SaleCommitRecoveryResult> recoverSaleCommits(ProviderContainer& container);

// The start-up step: runs the recovery to its end and logs a failure instead of stopping start-up
// (every unfinished sale is tried again at the next start).
void recoverSaleCommitsAtStartup(ProviderContainer& container);

} // namespace tpos

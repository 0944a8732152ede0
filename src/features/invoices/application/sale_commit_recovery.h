#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/provider_container.h"
#include "features/invoices/application/local_sale_completion.h"
#include "features/invoices/data/sale_commit_repository.h"

#include <qcorotask.h>

#include <memory>

namespace tpos {

class PostSaleCompletionService;
class SaleRecoveryNotices;

struct SaleCommitRecoveryResult {
    int completed = 0; // commits finished now
    int failed = 0;    // left for the next start (logged)
    bool clearedCart = false;
    int receiptsQueued = 0; // sales finished at this start whose post-sale step ran here

    friend bool operator==(const SaleCommitRecoveryResult&, const SaleCommitRecoveryResult&) = default;
};

// What the recovery after a sale needs: the post-sale step and where its notices wait. Without
// them (null) the recovery only finishes the sales and clears the paid cart.
struct SaleRecoveryAfterSale {
    std::shared_ptr<PostSaleCompletionService> postSale;
    std::shared_ptr<SaleRecoveryNotices> notices;
};

// Finishes, at start-up, every sale that stopped before it was complete (invoice, stock, queue),
// without waiting for a cashier to pay the same cart again. Then, when the cart restored at the
// next screen belongs to a sale that is already complete, the cart is cleared and the sale
// acknowledged, so the paid order can never be rung up a second time.
//
// A sale finished this way never reached the post-sale step (the cart is cleared after it), so the
// recovery runs it: the receipt and, for the paid cart, the kitchen tickets of what the kitchen has
// not had are queued (the job ids make a second run queue nothing new; the queue's worker prints
// them), and a notice is kept for the person at the till (SaleRecoveryNotices). A sale finished
// here whose cart is gone gets its receipt only: what its kitchen had is no longer known. The step
// is recorded as owed before the sale is finished and settled once it ran, so a start that stops in
// between leaves it to the next one.
QCoro::Task<SaleCommitRecoveryResult> recoverSaleCommits(std::shared_ptr<OfflineStore> store,
                                                         std::shared_ptr<SaleCommitRepository> commits,
                                                         std::shared_ptr<LocalSaleCompletion> completion,
                                                         SaleRecoveryAfterSale afterSale = {});
// The same on the container's store, repositories and post-sale step.
QCoro::Task<SaleCommitRecoveryResult> recoverSaleCommits(ProviderContainer& container);

// The start-up step: runs the recovery to its end and logs a failure instead of stopping start-up
// (every unfinished sale is tried again at the next start).
void recoverSaleCommitsAtStartup(ProviderContainer& container);

} // namespace tpos

#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/provider_container.h"
#include "features/invoices/application/local_sale_completion.h"
#include "features/invoices/data/sale_commit_repository.h"

#include <qcorotask.h>

#include <memory>

namespace tpos {

class OwedSaleSteps;
class PaidSaleFinisher;

struct SaleCommitRecoveryResult {
    int completed = 0; // commits finished now
    int failed = 0;    // left for the next start (logged)
    bool clearedCart = false;
    int receiptsQueued = 0; // owed steps whose paper was queued at this start

    friend bool operator==(const SaleCommitRecoveryResult&, const SaleCommitRecoveryResult&) = default;
};

// What finishes a sale after its commit (the step the pay key runs too) and its ledger of owed
// steps. Without them (null) the recovery only finishes the commits.
struct SaleRecoveryAfterSale {
    std::shared_ptr<PaidSaleFinisher> finisher;
    std::shared_ptr<OwedSaleSteps> owed;
};

// Finishes, at start-up, every sale that stopped before it was complete (invoice, stock, queue),
// without waiting for a cashier to pay the same cart again, then runs the step after the commit
// (PaidSaleFinisher, the pay key's own) for every sale that still owes it: those finished now
// (recorded as owed before their commit is finished, so a stop after that leaves them to the next
// start), those whose step an earlier start or the pay key left owed, and the sale of a paid cart
// still restored at the next screen. The paid cart is cleared and its commit acknowledged, so the
// paid order can never be rung up a second time; a sale whose cart is gone gets its receipt, and
// its kitchen what the owed step says it is owed (nothing when it does not say).
QCoro::Task<SaleCommitRecoveryResult> recoverSaleCommits(std::shared_ptr<OfflineStore> store,
                                                         std::shared_ptr<SaleCommitRepository> commits,
                                                         std::shared_ptr<LocalSaleCompletion> completion,
                                                         SaleRecoveryAfterSale afterSale = {});
// The same on the container's store, repositories and finisher.
QCoro::Task<SaleCommitRecoveryResult> recoverSaleCommits(ProviderContainer& container);

// The start-up step: runs the recovery to its end and logs a failure instead of stopping start-up
// (every unfinished sale is tried again at the next start).
void recoverSaleCommitsAtStartup(ProviderContainer& container);

} // namespace tpos

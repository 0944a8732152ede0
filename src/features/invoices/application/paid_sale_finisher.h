#pragma once

#include "core/utils/json.h"
#include "core/utils/provider_container.h"
#include "features/invoices/application/post_sale_completion_service.h"
#include "features/invoices/data/owed_sale_steps.h"
#include "features/invoices/models/pos_invoice.h"

#include <qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

class PosInvoiceLocalRepository;
class SaleCommitRepository;

// A paid sale whose commit is complete, as the road that finishes it knows it.
struct PaidSale {
    PosInvoice invoice; // as committed: its local UUID names the sale
    QString cartSessionId;
    // What the kitchen is owed of the order (PostSaleCompletionService::owedToTheKitchen of the paid
    // cart), kept with the owed step for a start that finds the cart gone. Nothing owed leaves the
    // kitchen alone, as for a sale whose cart is gone and whose owed step does not say: what its
    // kitchen had is no longer known.
    OwedKitchenLines kitchen = OwedKitchenLines::nothingOwed();
    // Clears the cart that paid it, while it is still the terminal's cart; none when it is gone.
    std::function<QCoro::Task<>()> clearCart;
};

// How a paid sale was finished.
struct FinishedSale {
    // The post-sale step's issues and paper; nothing when no paper was due (a sale voided or wholly
    // refunded since, no longer stored, or whose step was settled before).
    PostSaleCompletionResult paper;
    bool settled = false; // false: the step stays owed, and the next start runs it
};

// The one step that finishes a paid sale after its commit, run by the pay key and by start-up
// alike, in this order: the step is recorded as owed; the post-sale step queues the sale's paper
// for the sale as it is stored now (one voided or wholly refunded since gets none); the paid cart
// is cleared and the commit acknowledged, whether or not the paper could be written; the step is
// settled once its paper is queued. Paper that could not be written leaves the step owed for the
// next start. At start-up the settlement keeps, in the same write, the notice for the person at the
// till (OwedSaleSteps), so a notice is told once: a settlement that fails tells nothing.
class PaidSaleFinisher {
public:
    enum class Road {
        payKey,  // the checkout: the print run starts at once; the checkout tells the cashier
        startUp, // a start after a stop: the queue's worker prints later; a notice tells the till
    };
    struct Services {
        std::shared_ptr<OwedSaleSteps> owed;
        std::shared_ptr<PostSaleCompletionService> postSale;
        std::shared_ptr<PosInvoiceLocalRepository> invoices;
        std::shared_ptr<SaleCommitRepository> commits;
        // The register context's printer records as they are now.
        std::function<QCoro::Task<Json>()> printers;
    };

    explicit PaidSaleFinisher(Services services);

    // Never fails the sale it finishes: a write that fails is logged (the paper's failure is in the
    // result), and what it left undone stays owed for the next start (`settled` false). Only an owed
    // record that cannot be written leaves nothing owed: the step then runs all it can at once.
    QCoro::Task<FinishedSale> finish(PaidSale sale, Road road);

    // The notices of sales start-up finished not yet seen (OwedSaleSteps::notices), each saying where
    // its paper stands now, read from its jobs, not where it stood when the sale was finished: a
    // receipt a later stop cut off is told on the line of the jobs a stop cut off, never as sent.
    QCoro::Task<std::vector<SaleRecoveryNotice>> noticesToTell();

private:
    Services _s;
};

extern const Provider<PaidSaleFinisher> paidSaleFinisherProvider;

} // namespace tpos

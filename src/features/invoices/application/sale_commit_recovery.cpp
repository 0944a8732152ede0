#include "features/invoices/application/sale_commit_recovery.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/utils/wait_for.h"
#include "features/cart/data/cart_local_repository.h"
#include "features/invoices/application/post_sale_completion_service.h"
#include "features/invoices/data/sale_recovery_notices.h"
#include "features/register/data/pos_bootstrap_repository.h"

#include <map>

namespace tpos {

namespace {

// The printer records of the stored register context, as the selling screens hand them to the
// post-sale step.
QCoro::Task<Json> recoveryPrinters(std::shared_ptr<OfflineStore> store) {
    const std::optional<Json> context =
        co_await store->get(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey);
    Json printers = Json::array();
    if (context && context->is_object()) {
        const auto found = context->find("printers");
        if (found != context->end() && found->is_array()) {
            for (const Json& printer : *found)
                if (printer.is_object()) printers.push_back(printer);
        }
    }
    co_return printers;
}

// The post-sale step of a sale finished at start-up, and its notice. The notice says the receipt
// goes to the printer only when it waits in the queue now; one that had gone to the printer before
// the stop (the cut-off announcement names it) is left to the paper.
QCoro::Task<> runPostSaleAtStart(SaleRecoveryAfterSale afterSale, Json printers, PosInvoice invoice,
                                 std::optional<Json> unsentKitchenLines) {
    auto completing =
        afterSale.postSale->complete(std::move(printers), invoice, std::move(unsentKitchenLines), false);
    const PostSaleCompletionResult after = co_await std::move(completing);
    const bool queued = !after.hasIssues() && after.receipt == QueuedReceipt::waiting;
    const bool sentBeforeStop = !after.hasIssues() && after.receipt == QueuedReceipt::sentEarlier;
    auto noting = afterSale.notices->add(invoice, queued, sentBeforeStop);
    co_await std::move(noting);
    AppLogger::event(
        QStringLiteral("sale_commit.receipt_queued_at_start"),
        {{"invoice", invoice.localOfflineUuid}, {"issues", after.issues.join(QLatin1Char(','))}});
}

} // namespace

QCoro::Task<SaleCommitRecoveryResult> recoverSaleCommits(std::shared_ptr<OfflineStore> store,
                                                         std::shared_ptr<SaleCommitRepository> commits,
                                                         std::shared_ptr<LocalSaleCompletion> completion,
                                                         SaleRecoveryAfterSale afterSale) {
    SaleCommitRecoveryResult result;
    const bool postSale = afterSale.postSale && afterSale.notices;
    std::optional<Json> printers;
    std::map<QString, PosInvoice> finished; // by invoice UUID: the sales finished at this start
    const std::vector<LocalSaleCommit> unfinished = co_await commits->unfinished();
    for (const LocalSaleCommit& commit : unfinished) {
        try {
            // Owed before the sale can be finished: the completion makes this durable with the rest
            // before it marks the commit complete, so a stop after that leaves the step to the next
            // start, which no longer finds the commit unfinished (nor, for a cleared cart, a cart).
            if (postSale) {
                auto owing = afterSale.notices->owe(commit.invoice.localOfflineUuid, commit.cartSessionId);
                co_await std::move(owing);
            }
            auto completing = completion->complete(commit);
            PosInvoice invoice = co_await std::move(completing);
            ++result.completed;
            finished.insert_or_assign(commit.invoice.localOfflineUuid, std::move(invoice));
            AppLogger::event(QStringLiteral("sale_commit.recovered"),
                             {{"invoice", commit.invoice.localOfflineUuid}});
        } catch (const std::exception& error) {
            ++result.failed;
            AppLogger::event(
                QStringLiteral("sale_commit.recovery_failed"),
                {{"invoice", commit.invoice.localOfflineUuid}, {"error", errorDisplayText(error)}});
        }
    }

    CartLocalRepository carts(store);
    Cart cart;
    QString session;
    try {
        cart = co_await carts.restore();
        session = cart.sessionId.value_or(QString()).trimmed();
    } catch (const std::exception& error) {
        // The cart controller reports an unreadable cart itself; it cannot be a paid order here.
        AppLogger::event(QStringLiteral("sale_commit.cart_unreadable"), {{"error", errorDisplayText(error)}});
    }

    // Sales finished at this start or at one that stopped before their post-sale step, whose cart
    // was cleared or replaced before the stop: their receipt only. The paid cart's own sale has its
    // step below. The job ids make a step run again queue nothing new.
    std::vector<OwedPostSale> owed;
    if (postSale) owed = co_await afterSale.notices->owed();
    bool settledAny = false;
    for (const OwedPostSale& step : owed) {
        if (!session.isEmpty() && step.cartSessionId.trimmed() == session) continue;
        try {
            std::optional<PosInvoice> invoice;
            if (const auto found = finished.find(step.invoiceUuid); found != finished.end()) {
                invoice = found->second;
            } else {
                const std::optional<LocalSaleCommit> commit = co_await commits->find(step.cartSessionId);
                if (commit && commit->status < LocalSaleCommitStatus::localComplete)
                    continue; // not finished (its finishing failed): a later start tries both again
                const bool same = commit && commit->invoice.localOfflineUuid == step.invoiceUuid;
                if (same && commit->status == LocalSaleCommitStatus::acknowledged) {
                    // Its step ran where the commit was acknowledged: the checkout finished the sale
                    // after a start could not, or a start ran the paid cart's step.
                    co_await afterSale.notices->settled(step.invoiceUuid);
                    settledAny = true;
                    continue;
                }
                if (same) invoice = commit->invoice;
            }
            if (invoice) {
                if (!printers) printers = co_await recoveryPrinters(store);
                auto queueing = runPostSaleAtStart(afterSale, *printers, *invoice, Json::array());
                co_await std::move(queueing);
                ++result.receiptsQueued;
            } else {
                AppLogger::event(QStringLiteral("sale_commit.owed_sale_unknown"),
                                 {{"invoice", step.invoiceUuid}});
            }
            co_await afterSale.notices->settled(step.invoiceUuid);
            settledAny = true;
        } catch (const std::exception& error) {
            AppLogger::event(QStringLiteral("sale_commit.receipt_at_start_failed"),
                             {{"invoice", step.invoiceUuid}, {"error", errorDisplayText(error)}});
        }
    }
    if (settledAny) co_await store->flush();

    if (session.isEmpty()) co_return result;
    const std::optional<LocalSaleCommit> commit = co_await commits->find(session);
    if (!commit || commit->status < LocalSaleCommitStatus::localComplete) co_return result;
    // The cart is cleared after the post-sale step, so a paid cart still here never had it, or was
    // stopped in it: it runs now, before the cart goes, and finds its jobs where it queued them.
    if (postSale) {
        if (!printers) printers = co_await recoveryPrinters(store);
        std::optional<Json> kitchen;
        try {
            kitchen = PostSaleCompletionService::unsentKitchenLines(cart.normalized(uuidV4));
        } catch (const std::exception&) {
            kitchen =
                Json::array(); // amounts out of range: the kitchen is left alone, the receipt still goes
        }
        auto queueing = runPostSaleAtStart(afterSale, *printers, commit->invoice, std::move(kitchen));
        co_await std::move(queueing);
        ++result.receiptsQueued;
        co_await afterSale.notices->settled(commit->invoice.localOfflineUuid);
    }
    co_await carts.clear();
    co_await commits->acknowledge(session);
    co_await store->flush();
    result.clearedCart = true;
    AppLogger::event(QStringLiteral("sale_commit.paid_cart_cleared"),
                     {{"invoice", commit->invoice.localOfflineUuid}});
    co_return result;
}

QCoro::Task<SaleCommitRecoveryResult> recoverSaleCommits(ProviderContainer& container) {
    return recoverSaleCommits(container.read(offlineStoreProvider),
                              container.read(saleCommitRepositoryProvider),
                              LocalSaleCompletion::fromContainer(container),
                              SaleRecoveryAfterSale{container.read(postSaleCompletionServiceProvider),
                                                    container.read(saleRecoveryNoticesProvider)});
}

void recoverSaleCommitsAtStartup(ProviderContainer& container) {
    try {
        const SaleCommitRecoveryResult result = tpos::waitFor(recoverSaleCommits(container));
        if (result.completed || result.failed || result.clearedCart)
            AppLogger::event(
                QStringLiteral("sale_commit.recovery"),
                {{"completed", QString::number(result.completed)},
                 {"failed", QString::number(result.failed)},
                 {"cleared_cart", result.clearedCart ? QStringLiteral("true") : QStringLiteral("false")},
                 {"receipts_queued", QString::number(result.receiptsQueued)}});
    } catch (const std::exception& error) {
        AppLogger::event(QStringLiteral("sale_commit.recovery_failed"), {{"error", errorDisplayText(error)}});
    }
}

} // namespace tpos

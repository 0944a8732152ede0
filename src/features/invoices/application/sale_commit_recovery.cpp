#include "features/invoices/application/sale_commit_recovery.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/utils/wait_for.h"
#include "features/cart/data/cart_local_repository.h"
#include "features/invoices/application/paid_sale_finisher.h"
#include "features/invoices/application/post_sale_completion_service.h"
#include "features/invoices/data/owed_sale_steps.h"

#include <algorithm>
#include <vector>

namespace tpos {

namespace {

QCoro::Task<> clearPaidCart(CartLocalRepository& carts, SaleCommitRecoveryResult& result) {
    co_await carts.clear();
    result.clearedCart = true;
}

} // namespace

QCoro::Task<SaleCommitRecoveryResult> recoverSaleCommits(std::shared_ptr<OfflineStore> store,
                                                         std::shared_ptr<SaleCommitRepository> commits,
                                                         std::shared_ptr<LocalSaleCompletion> completion,
                                                         SaleRecoveryAfterSale afterSale) {
    SaleCommitRecoveryResult result;
    const bool afterCommit = afterSale.finisher && afterSale.owed;
    const std::vector<LocalSaleCommit> unfinished = co_await commits->unfinished();
    for (const LocalSaleCommit& commit : unfinished) {
        try {
            // Owed before the sale can be finished: the completion makes this durable with the rest
            // before it marks the commit complete, so a stop after that leaves the step to the next
            // start, which no longer finds the commit unfinished (nor, for a cleared cart, a cart).
            if (afterCommit) {
                auto owing = afterSale.owed->owe(commit.invoice.localOfflineUuid, commit.cartSessionId);
                co_await std::move(owing);
            }
            auto completing = completion->complete(commit);
            co_await std::move(completing);
            ++result.completed;
            AppLogger::event(QStringLiteral("sale_commit.recovered"),
                             {{"invoice", commit.invoice.localOfflineUuid}});
        } catch (const std::exception& error) {
            ++result.failed;
            AppLogger::event(
                QStringLiteral("sale_commit.recovery_failed"),
                {{"invoice", commit.invoice.localOfflineUuid}, {"error", errorDisplayText(error)}});
        }
    }
    if (!afterCommit) co_return result;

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

    // Every sale that owes its step, and the paid cart's sale (the pay key may have stopped before
    // it recorded the step): each finished as the pay key finishes it.
    std::vector<OwedSaleStep> steps = co_await afterSale.owed->owed();
    if (!session.isEmpty()) {
        if (const std::optional<LocalSaleCommit> paid = co_await commits->find(session)) {
            // Owed already when a step names its sale (a record that only names its cart does not).
            const QString sale = paid->invoice.localOfflineUuid;
            if (std::none_of(steps.begin(), steps.end(),
                             [&](const OwedSaleStep& step) { return step.invoiceUuid == sale; }))
                steps.push_back(OwedSaleStep{sale, session});
        }
    }
    for (const OwedSaleStep& step : steps) {
        try {
            const std::optional<LocalSaleCommit> commit = co_await commits->find(step.cartSessionId);
            const bool known = commit && commit->invoice.localOfflineUuid == step.invoiceUuid;
            if (known && commit->status < LocalSaleCommitStatus::localComplete)
                continue; // not finished (its finishing failed): a later start tries both again
            PaidSale sale;
            sale.cartSessionId = step.cartSessionId;
            // What the kitchen is owed, as the road that owed the step knew it (the paid cart's
            // own, below, when it is still there).
            sale.kitchen = step.kitchen;
            if (known) {
                sale.invoice = commit->invoice;
            } else {
                // No commit holds it: the stored invoice, if any, is all that is known of the sale.
                AppLogger::event(QStringLiteral("sale_commit.owed_sale_unknown"),
                                 {{"invoice", step.invoiceUuid}});
                sale.invoice.localOfflineUuid = step.invoiceUuid;
            }
            const bool paidCart = known && !session.isEmpty() && step.cartSessionId.trimmed() == session;
            if (paidCart) {
                try {
                    sale.kitchen = PostSaleCompletionService::owedToTheKitchen(cart.normalized(uuidV4));
                } catch (const std::exception&) {
                    // Amounts out of range: the kitchen is left alone, the receipt still goes.
                }
                sale.clearCart = [&carts, &result] { return clearPaidCart(carts, result); };
            }
            auto finishing = afterSale.finisher->finish(std::move(sale), PaidSaleFinisher::Road::startUp);
            const FinishedSale finished = co_await std::move(finishing);
            if (finished.paper.paper) ++result.receiptsQueued;
            if (paidCart)
                AppLogger::event(QStringLiteral("sale_commit.paid_cart_cleared"),
                                 {{"invoice", step.invoiceUuid}});
            if (!finished.settled)
                AppLogger::event(
                    QStringLiteral("sale_commit.paper_owed"),
                    {{"invoice", step.invoiceUuid}, {"issues", finished.paper.issues.join(',')}});
        } catch (const std::exception& error) {
            AppLogger::event(QStringLiteral("sale_commit.finish_at_start_failed"),
                             {{"invoice", step.invoiceUuid}, {"error", errorDisplayText(error)}});
        }
    }
    if (!steps.empty()) co_await store->flush();
    co_return result;
}

QCoro::Task<SaleCommitRecoveryResult> recoverSaleCommits(ProviderContainer& container) {
    return recoverSaleCommits(container.read(offlineStoreProvider),
                              container.read(saleCommitRepositoryProvider),
                              LocalSaleCompletion::fromContainer(container),
                              SaleRecoveryAfterSale{container.read(paidSaleFinisherProvider),
                                                    container.read(owedSaleStepsProvider)});
}

void recoverSaleCommitsAtStartup(ProviderContainer& container) {
    try {
        const SaleCommitRecoveryResult result = tpos::waitFor(recoverSaleCommits(container));
        if (result.completed || result.failed || result.clearedCart || result.receiptsQueued)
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

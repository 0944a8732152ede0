#include "features/invoices/application/sale_commit_recovery.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/utils/wait_for.h"
#include "features/cart/data/cart_local_repository.h"

namespace tpos {

QCoro::Task<SaleCommitRecoveryResult> recoverSaleCommits(std::shared_ptr<OfflineStore> store,
                                                         std::shared_ptr<SaleCommitRepository> commits,
                                                         std::shared_ptr<LocalSaleCompletion> completion) {
    SaleCommitRecoveryResult result;
    const std::vector<LocalSaleCommit> unfinished = co_await commits->unfinished();
    for (const LocalSaleCommit& commit : unfinished) {
        try {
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

    CartLocalRepository carts(store);
    QString session;
    try {
        const Cart cart = co_await carts.restore();
        session = cart.sessionId.value_or(QString()).trimmed();
    } catch (const std::exception& error) {
        // The cart controller reports an unreadable cart itself; it cannot be a paid order here.
        AppLogger::event(QStringLiteral("sale_commit.cart_unreadable"), {{"error", errorDisplayText(error)}});
    }
    if (session.isEmpty()) co_return result;
    const std::optional<LocalSaleCommit> commit = co_await commits->find(session);
    if (!commit || commit->status < LocalSaleCommitStatus::localComplete) co_return result;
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
                              LocalSaleCompletion::fromContainer(container));
}

void recoverSaleCommitsAtStartup(ProviderContainer& container) {
    try {
        const SaleCommitRecoveryResult result = tpos::waitFor(recoverSaleCommits(container));
        if (result.completed || result.failed || result.clearedCart)
            AppLogger::event(
                QStringLiteral("sale_commit.recovery"),
                {{"completed", QString::number(result.completed)},
                 {"failed", QString::number(result.failed)},
                 {"cleared_cart", result.clearedCart ? QStringLiteral("true") : QStringLiteral("false")}});
    } catch (const std::exception& error) {
        AppLogger::event(QStringLiteral("sale_commit.recovery_failed"), {{"error", errorDisplayText(error)}});
    }
}

} // namespace tpos

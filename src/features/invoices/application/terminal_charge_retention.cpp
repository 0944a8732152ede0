#include "features/invoices/application/terminal_charge_retention.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/utils/clock.h"
#include "core/utils/wait_for.h"
#include "features/cart/data/cart_local_repository.h"
#include "features/invoices/data/sale_commit_repository.h"
#include "features/payments/data/terminal_charge_repository.h"

#include <QHash>
#include <algorithm>

namespace tpos {

namespace {

// The saved invoice carries this approved charge.
bool invoiceHolds(const PosInvoice& invoice, const TerminalCharge& charge) {
    return std::any_of(invoice.payments.begin(), invoice.payments.end(), [&](const PosPayment& payment) {
        return payment.method == charge.method && payment.amountFils == charge.amountFils &&
               payment.terminalTransactionId == charge.transactionId;
    });
}

} // namespace

QCoro::Task<TerminalChargeRetentionResult>
pruneSettledTerminalCharges(std::shared_ptr<OfflineStore> store,
                            std::shared_ptr<TerminalChargeRepository> charges,
                            std::shared_ptr<SaleCommitRepository> commits, UtcTime now) {
    TerminalChargeRetentionResult result;
    CartLocalRepository carts(store);
    auto restoring = carts.restore();
    const Cart cart = co_await std::move(restoring); // a failure leaves everything in place
    const QString currentSession = cart.sessionId.value_or(QString()).trimmed();
    const UtcTime cutoff = now.addSeconds(-terminalChargeRetentionDays * 24 * 60 * 60);

    auto reading = charges->all();
    const std::vector<TerminalCharge> all = co_await std::move(reading);
    QHash<QString, std::vector<TerminalCharge>> sessions;
    for (const TerminalCharge& charge : all)
        sessions[charge.cartSessionId].push_back(charge);

    std::vector<QString> removable;
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it) {
        const std::vector<TerminalCharge>& records = it.value();
        const bool settledLongAgo =
            !it.key().isEmpty() && it.key() != currentSession &&
            std::all_of(records.begin(), records.end(), [&](const TerminalCharge& charge) {
                return charge.status != TerminalCharge::Status::pending && charge.updatedAt < cutoff;
            });
        bool reconciled = false;
        if (settledLongAgo) {
            const bool anyApproved =
                std::any_of(records.begin(), records.end(), [](const TerminalCharge& charge) {
                    return charge.status == TerminalCharge::Status::approved;
                });
            if (!anyApproved) {
                reconciled = true; // only refusals: nothing was taken
            } else {
                auto finding = commits->find(it.key());
                const std::optional<LocalSaleCommit> commit = co_await std::move(finding);
                reconciled = commit && commit->status >= LocalSaleCommitStatus::localComplete &&
                             std::all_of(records.begin(), records.end(), [&](const TerminalCharge& charge) {
                                 return charge.status != TerminalCharge::Status::approved ||
                                        invoiceHolds(commit->invoice, charge);
                             });
            }
        }
        if (!reconciled) {
            result.kept += static_cast<int>(records.size());
            continue;
        }
        for (const TerminalCharge& charge : records)
            removable.push_back(charge.lineKey());
    }
    auto removing = charges->remove(removable);
    co_await std::move(removing);
    result.removed = static_cast<int>(removable.size());
    co_return result;
}

void pruneSettledTerminalChargesAtStartup(ProviderContainer& container) {
    try {
        const TerminalChargeRetentionResult result = tpos::waitFor(pruneSettledTerminalCharges(
            container.read(offlineStoreProvider), container.read(terminalChargeRepositoryProvider),
            container.read(saleCommitRepositoryProvider), SystemClock().now()));
        if (result.removed)
            AppLogger::event(
                QStringLiteral("terminal_charges.pruned"),
                {{"removed", QString::number(result.removed)}, {"kept", QString::number(result.kept)}});
    } catch (const std::exception& error) {
        AppLogger::event(QStringLiteral("terminal_charges.prune_failed"),
                         {{"error", errorDisplayText(error)}});
    }
}

} // namespace tpos

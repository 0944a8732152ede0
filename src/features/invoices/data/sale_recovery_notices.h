#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "features/invoices/models/pos_invoice.h"

#include <qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// A sale that start-up finished after the terminal stopped (its cart was paid, its receipt not yet
// queued), waiting to be told to the person at the till. Kept in "sale_recovery_notices" under the
// invoice's local UUID until a screen has shown it, so it is told once, also when the terminal
// stops again before anyone saw it.
struct SaleRecoveryNotice {
    QString invoiceUuid;
    std::optional<QString> order; // the order number the paper names ("1-00011"), when it has one
    bool receiptQueued = true;    // false: the post-sale step could not queue its receipt
    // The receipt was not queued now: it had gone to the printer before the stop (cut off, printed
    // or failed since), so only the paper tells whether it printed.
    bool receiptSentBeforeStop = false;
    UtcTime createdAt;

    static SaleRecoveryNotice fromJson(const Json& record);
    Json toJson() const;
};

// A sale start-up is finishing that is owed its post-sale step (receipt, kitchen tickets, notice).
struct OwedPostSale {
    QString invoiceUuid;
    QString cartSessionId;
};

class SaleRecoveryNotices {
public:
    static inline const QString collection = QStringLiteral("sale_recovery_notices");
    // Owed post-sale steps, under the invoice's local UUID.
    static inline const QString owedCollection = QStringLiteral("sale_post_sale_owed");

    explicit SaleRecoveryNotices(std::shared_ptr<OfflineStore> store,
                                 std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    // Records the notice of a sale finished at start-up; a second record of the same sale replaces it.
    QCoro::Task<> add(PosInvoice invoice, bool receiptQueued, bool receiptSentBeforeStop = false);
    // The notices not yet shown, oldest first.
    QCoro::Task<std::vector<SaleRecoveryNotice>> pending();
    // The notice was shown: it is not told again.
    QCoro::Task<> shown(QString invoiceUuid);

    // The post-sale step of a sale start-up is about to finish is owed: recorded before the sale is
    // finished, so that a stop after the finish leaves the step to the next start, which finds
    // the sale finished and no longer knows it from its commit.
    QCoro::Task<> owe(QString invoiceUuid, QString cartSessionId);
    // The steps still owed (records without an invoice UUID are skipped).
    QCoro::Task<std::vector<OwedPostSale>> owed();
    // The step ran (its jobs are queued and its notice stored), or there is nothing left to run.
    QCoro::Task<> settled(QString invoiceUuid);

private:
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
};

extern const Provider<SaleRecoveryNotices> saleRecoveryNoticesProvider;

} // namespace tpos

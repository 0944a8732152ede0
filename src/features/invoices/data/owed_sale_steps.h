#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "features/invoices/models/owed_kitchen_lines.h"
#include "features/invoices/models/paper_state.h"

#include <qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// A paid sale whose step after the commit (its paper, the cleared cart, the acknowledged commit) is
// owed: recorded before that step starts, so a stop anywhere in it leaves it to the next start.
struct OwedSaleStep {
    QString invoiceUuid;
    QString cartSessionId;
    // What its kitchen is owed, as the road that owed the step knew it (PaidSale's); nothing for a
    // record of an earlier version, which did not say.
    OwedKitchenLines kitchen = OwedKitchenLines::nothingOwed();
};

// What the person at the till is told of a sale start-up finished after a stop. It is kept as what
// happened to the sale: its order, and that its kitchen tickets could not be queued (no job tells
// that). Where its paper stands is read from its jobs when it is told
// (PaidSaleFinisher::noticesToTell), so a notice told again after a later stop never says what the
// paper no longer is.
struct SaleRecoveryNotice {
    QString invoiceUuid;
    std::optional<QString> order; // the order number the paper names ("1-00011"), when it has one
    bool kitchenNotQueued = false;
    // Where its receipt stands; none when a stop cut it off, which the start tells on a line of its
    // own, or when nothing of it is known.
    std::optional<PaperState> receipt;
    // Its kitchen tickets, as the one that needs the most care; none when there is nothing to tell
    // of them (none asked for, or those a stop cut off, told on lines of their own).
    std::optional<PaperState> kitchen;
    // The two above are stored only by earlier versions (and are told so when the jobs are gone).
    UtcTime createdAt;

    static SaleRecoveryNotice fromJson(const Json& record);
    Json toJson() const;
};

// The ledger of owed after-commit steps, in "sale_post_sale_owed" under the invoice's local UUID.
// A step is settled in one write: its record goes, or, for a sale start-up finished, becomes the
// notice it leaves for the person at the till, kept until the person at the till saw it. So a settlement
// that fails leaves the step owed and nothing told, and the next start runs it and tells it once.
class OwedSaleSteps {
public:
    static inline const QString collection = QStringLiteral("sale_post_sale_owed");
    // Where notices were kept before they moved into the ledger ("receipt_queued" and
    // "receipt_sent_before_stop" flags): still told once, then removed.
    static inline const QString earlierNoticesCollection = QStringLiteral("sale_recovery_notices");

    explicit OwedSaleSteps(std::shared_ptr<OfflineStore> store,
                           std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    // Records the step of this sale as owed, with what its kitchen is owed (see OwedSaleStep). False
    // when it was settled already and its notice still waits to be told: the step is not run again.
    QCoro::Task<bool> owe(QString invoiceUuid, QString cartSessionId,
                          OwedKitchenLines kitchen = OwedKitchenLines::nothingOwed());
    // The steps still owed, each the step of the sale its record's key names (a record that names
    // another sale is logged as such).
    QCoro::Task<std::vector<OwedSaleStep>> owed();
    // The step ran: its record goes, or holds `notice` (dated now) until it was seen.
    QCoro::Task<> settle(QString invoiceUuid, std::optional<SaleRecoveryNotice> notice = std::nullopt);

    // The notices of settled steps not yet shown, and those kept in the earlier collection of sales
    // the ledger does not hold (one sale is told once), oldest first.
    QCoro::Task<std::vector<SaleRecoveryNotice>> notices();
    // The notice was seen ("OK" on the notice board): it is not told again.
    QCoro::Task<> shown(QString invoiceUuid);

private:
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
};

extern const Provider<OwedSaleSteps> owedSaleStepsProvider;

} // namespace tpos

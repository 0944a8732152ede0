#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/serial_chain.h"
#include "features/catalog/models/pos_product.h"
#include "features/inventory/models/local_stock_sale.h"
#include "features/register/models/pos_mode.h"

#include <qcorotask.h>

#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tpos {

// A movement found half-done whose balance has since been changed by something else: finishing it
// could move stock twice or not at all, so nothing changes and the operation fails.
class LocalStockConflictError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A server stock figure taken into a local balance.
struct ServerStockChange {
    QString stockKey;
    std::optional<Json> previous; // the balance record before, none when there was none
    std::int64_t quantity = 0;    // the local quantity after
};

// The device's own stock figures (retail mode only): balances in "local_stock_balances" and every
// change first written as a movement in "local_stock_ledger", so each sale, void, refund and count
// moves stock exactly once, also when the app stops between the two writes or an operation runs
// again. Movements have ids made from what they act on.
//
// Every write of a balance in the process (movements, seeding, server figures) runs on one chain
// shared by every instance, so no other balance write can slip between the read of a balance and
// the write made from it.
class LocalStockRepository {
public:
    static inline const QString balances = QStringLiteral("local_stock_balances");
    static inline const QString ledger = QStringLiteral("local_stock_ledger");

    explicit LocalStockRepository(std::shared_ptr<OfflineStore> store,
                                  std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    static QString stockKey(const QString& productId, const std::optional<QString>& variantId);
    // Tracked lines grouped by stock key in order of first appearance; quantities summed.
    static std::vector<LocalStockGroup> groups(const std::vector<LocalStockLine>& lines);

    // Each throws LocalStockConflictError or a storage error; earlier movements stay done (running
    // the operation again finishes it). A sale moves every product it can: a recovery conflict on
    // one leaves that movement unapplied, the others are still made, and the conflicts are thrown
    // together at the end. A storage error stops at once.
    QCoro::Task<> applySale(LocalStockSale sale);
    // Puts back only what the sale moved: a product whose sale movement is left unapplied (a
    // recovery conflict) is not restocked. After a conflict the later movements are not attempted.
    QCoro::Task<> reverseSaleForVoid(LocalStockSale sale);
    // Restocks the invoice's tracked quantities (as far as the sale moved them) less what its
    // earlier refunds returned (a refund names no lines); returns the invoice's full tracked
    // quantities, whatever the refunded amount.
    QCoro::Task<std::vector<LocalStockGroup>> applyRefund(LocalStockSale sale, QString refundUuid);
    // An adjustment moves the balance of the variant it names, or the product's own balance when
    // it names none; never the other variants of the product. Finished after a stop, it moves the
    // balance by its own change from where the balance stands then: it is no recovery conflict.
    QCoro::Task<> applyInventoryAdjustment(QString adjustmentId, QString productId, std::int64_t delta,
                                           QString reason, std::optional<QString> variantId = std::nullopt);
    // The balance of one variant (or of the product without one) once every balance write started
    // before this call has landed: what a count is measured against, so a sale already on its way
    // is in the figure and one made later comes off the counted stock. None when it has none yet.
    QCoro::Task<std::optional<std::int64_t>> settledBalance(QString productId,
                                                            std::optional<QString> variantId);
    // Takes back an inventory adjustment's movement, whatever part of it was done: one that never
    // reached the balance is forgotten (nothing finishes it later); one that did is put back by the
    // movement "withdrawal:" + adjustment id + ":" + stock key. Either way the balance ends as if the
    // adjustment had never been made; running it again changes nothing more.
    QCoro::Task<> withdrawAdjustment(QString adjustmentId, QString productId,
                                     std::optional<QString> variantId);
    // The product-level ledger balance, none when the product has no balance yet.
    QCoro::Task<std::optional<std::int64_t>> productBalance(QString productId);
    // The balance of one variant (or of the product without one), none when it has none yet.
    QCoro::Task<std::optional<std::int64_t>> balance(QString productId, std::optional<QString> variantId);
    // Every balance's quantity by stock key: what `availableForProduct` allows for each key that has
    // one (the product grid's figures).
    QCoro::Task<QHash<QString, std::int64_t>> quantities();

    QCoro::Task<bool> canSellItems(std::vector<LocalStockLine> lines, PosMode mode);
    QCoro::Task<std::int64_t> availableForItem(LocalStockLine line);
    QCoro::Task<std::int64_t> availableForProduct(PosProduct product,
                                                  std::optional<PosProductVariant> variant);

    // Balances for tracked products and their active variants that have none yet; never overwrites.
    // The rows (a register context's, a hundred thousand with a real catalogue) are looked through
    // on a worker.
    QCoro::Task<> initializeFromBootstrap(QList<PosProduct> products);
    // Moves "server_quantity" by every not yet synced movement of the reference and marks them synced.
    QCoro::Task<> markInvoiceSynced(QString reference);
    // Takes the server's figure for a key: the local quantity moves by the server's change since its
    // last figure, so sales made offline since then stay subtracted.
    QCoro::Task<ServerStockChange> applyServerQuantity(QString productId, std::optional<QString> variantId,
                                                       std::int64_t serverQuantity);

private:
    struct Movement {
        QString id;
        QString reference;
        QString productId;
        std::optional<QString> productVariantId;
        std::int64_t delta = 0;
        QString reason;
        bool rebase = false; // finished after a stop, moves by its change from today's balance
    };
    QCoro::Task<> runMovement(Movement movement);
    // Whether the ledger holds the movement, and then whether it is applied.
    QCoro::Task<std::optional<bool>> movementApplied(QString id);
    // False only when the invoice's sale movement at the key exists and never moved the balance.
    QCoro::Task<bool> saleMoved(QString invoiceUuid, QString stockKey);
    QCoro::Task<> moveGroups(LocalStockSale sale, QString idPrefix, QString reason, int sign);
    QCoro::Task<std::optional<std::int64_t>> balanceQuantity(QString key);

    // Shared by every repository of the process.
    static SerialChain& chain();

    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
};

extern const Provider<LocalStockRepository> localStockRepositoryProvider;

} // namespace tpos

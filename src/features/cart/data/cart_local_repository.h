#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/provider_container.h"
#include "features/cart/models/cart.h"

#include <qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

namespace tpos {

// A hold or resume that moves an order between the current cart and "held_carts". Its record is
// written before the first move and removed after the last, so a start-up after a kill can tell
// which way the order was going and leave it in exactly one place.
struct CartTransfer {
    enum class Operation { hold, resume };
    Operation operation = Operation::hold;
    QString heldOrderId;
    std::optional<QString> sessionId;

    static std::optional<CartTransfer> fromJson(const Json& object); // none when unreadable
    Json toJson() const;
};

// The current cart on disk, under "carts"/"active", so it survives a restart.
class CartLocalRepository {
public:
    static inline const QString collection = QStringLiteral("carts");
    static inline const QString activeKey = QStringLiteral("active");
    static inline const QString transferKey = QStringLiteral("transfer");

    explicit CartLocalRepository(std::shared_ptr<OfflineStore> store) : _store(std::move(store)) {}

    QCoro::Task<> save(Cart cart);
    // The stored cart as read (not normalised), or the empty cart. Throws JsonTypeError when the
    // stored cart cannot be read.
    QCoro::Task<Cart> restore();
    QCoro::Task<> clear();

    QCoro::Task<std::optional<CartTransfer>> pendingTransfer();
    QCoro::Task<> beginTransfer(CartTransfer transfer);
    QCoro::Task<> endTransfer();

private:
    std::shared_ptr<OfflineStore> _store;
};

extern const Provider<CartLocalRepository> cartLocalRepositoryProvider;

} // namespace tpos

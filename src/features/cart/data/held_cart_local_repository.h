#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/clock.h"
#include "features/cart/models/held_cart.h"

#include <qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// Held carts under "held_carts", keyed by held order id. They stay on this register.
class HeldCartLocalRepository {
public:
    static inline const QString collection = QStringLiteral("held_carts");

    HeldCartLocalRepository(std::shared_ptr<OfflineStore> store, std::shared_ptr<const Clock> clock)
        : _store(std::move(store)), _clock(std::move(clock)) {}

    QCoro::Task<> put(HeldCart held);
    // Throws JsonTypeError when the stored entry's cart cannot be read.
    QCoro::Task<std::optional<HeldCart>> get(QString id);
    // Newest first; one unreadable entry fails the whole list.
    QCoro::Task<std::vector<HeldCart>> all();
    QCoro::Task<> remove(QString id);
    // Ids of the entries parked under this cart session; unreadable entries are passed over.
    QCoro::Task<std::vector<QString>> idsWithSession(QString sessionId);

private:
    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<const Clock> _clock;
};

} // namespace tpos

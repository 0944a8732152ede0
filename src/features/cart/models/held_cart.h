#pragma once

#include "core/utils/json.h"
#include "core/utils/utc_time.h"
#include "features/cart/models/cart.h"

#include <QString>
#include <optional>

namespace tpos {

// A cart parked on this register so another sale can be served: an open restaurant order or a
// retail sale put aside. Stored under its id in "held_carts"; never sent to the server.
struct HeldCart {
    QString id;        // also the held cart's `heldOrderId`
    Cart cart;         // with its session id, queue number, discount, fee and kitchen record
    UtcTime createdAt; // renewed at every hold
    std::optional<QString> label;
    Json restaurantContext = Json::object(); // opaque here; the restaurant controller reads it

    // A missing or unreadable "created_at" reads as `now`. A "cart" that is not a map throws
    // JsonTypeError.
    static HeldCart fromJson(const Json& object, UtcTime now);
    Json toJson() const;

    friend bool operator==(const HeldCart&, const HeldCart&) = default;
};

} // namespace tpos

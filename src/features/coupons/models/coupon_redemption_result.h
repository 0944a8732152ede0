#pragma once

#include <QString>

namespace tpos {

// A coupon the server has redeemed: the code it confirmed (trimmed, in capitals).
struct CouponRedemptionResult {
    QString code;

    friend bool operator==(const CouponRedemptionResult&, const CouponRedemptionResult&) = default;
};

} // namespace tpos

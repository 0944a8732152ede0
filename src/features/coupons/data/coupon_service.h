#pragma once

#include "core/api/api_client.h"
#include "core/utils/provider_container.h"
#include "features/coupons/models/coupon_redemption_result.h"

#include <qcorotask.h>

#include <memory>

namespace tpos {

// Redeems a customer's coupon on the server from the coupon page. A stand-alone action: it never
// touches the cart, and no coupon discount reaches a cart or an invoice.
class CouponService {
public:
    explicit CouponService(std::shared_ptr<ApiClient> api);

    // Raises AppException: "coupon_code_required" (validation, nothing sent) for a blank code, and
    // the server's errors unchanged.
    QCoro::Task<CouponRedemptionResult> redeem(QString code);

    // Trimmed and in capitals; a blank code raises "coupon_code_required" in the client's language.
    QString normalizedCode(const QString& code) const;

private:
    std::shared_ptr<ApiClient> _api;
};

extern const Provider<CouponService> couponServiceProvider;

} // namespace tpos

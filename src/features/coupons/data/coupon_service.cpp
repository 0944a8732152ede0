#include "features/coupons/data/coupon_service.h"

#include "core/errors/app_exception.h"
#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"
#include "core/utils/json_read.h"

namespace tpos {

const Provider<CouponService> couponServiceProvider{"couponService", [](ProviderContainer& container) {
                                                        return std::make_shared<CouponService>(
                                                            container.read(apiClientProvider));
                                                    }};

namespace {

Json redeemBody(const QString& code) {
    Json body = Json::object();
    body["code"] = code;
    return body;
}

// The code the server confirms: its customer coupon's, else its own, else none.
std::optional<QString> confirmedCode(const Json& data) {
    const auto customerCoupon = data.find("customer_coupon");
    if (customerCoupon != data.end() && customerCoupon->is_object()) {
        const auto code = customerCoupon->find("code");
        if (code != customerCoupon->end() && !code->is_null()) return JsonRead::asRawText(*code);
    }
    const auto code = data.find("code");
    if (code != data.end() && !code->is_null()) return JsonRead::asRawText(*code);
    return std::nullopt;
}

} // namespace

CouponService::CouponService(std::shared_ptr<ApiClient> api) : _api(std::move(api)) {}

QString CouponService::normalizedCode(const QString& code) const {
    const QString normalized = code.trimmed().toUpper();
    if (!normalized.isEmpty()) return normalized;
    const bool english = _api->defaultHeader("Accept-Language") == QStringLiteral("en");
    throw AppException(
        TranslationTable::screenText("couponCodeRequired",
                                     QString::fromLatin1(english ? UiLanguage::english : UiLanguage::arabic)),
        AppExceptionType::validation, std::nullopt, QStringLiteral("coupon_code_required"));
}

QCoro::Task<CouponRedemptionResult> CouponService::redeem(QString code) {
    const QString sent = normalizedCode(code);
    auto request = _api->redeemCoupon(redeemBody(sent));
    const ApiEnvelope envelope = co_await std::move(request);
    const QString confirmed = normalizedCode(confirmedCode(envelope.data).value_or(sent));
    co_return CouponRedemptionResult{confirmed};
}

} // namespace tpos

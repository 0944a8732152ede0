#include "features/coupons/data/coupon_service.h"

#include "core/errors/app_exception.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <gtest/gtest.h>

using namespace tpos;

class CouponServiceTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        api = signedInDemoClient();
        service = std::make_unique<CouponService>(api);
    }
    Json lastBody() { return Json::parse(backoffice->lastRequest().body.toStdString()); }
    void answer(const char* data) {
        backoffice->script("POST", QStringLiteral("/api/pos/coupons/redeem"),
                           TestBackoffice::ok(BackofficeJson::parse(data)));
    }

    std::shared_ptr<ApiClient> api;
    std::unique_ptr<CouponService> service;
};

TEST_F(CouponServiceTest, CodeIsSentTrimmedInCapitalsAndConfirmed) {
    const CouponRedemptionResult result = await(service->redeem(QStringLiteral("  welcome10 ")));
    EXPECT_EQ(lastBody()["code"], "WELCOME10");
    EXPECT_EQ(result.code, "WELCOME10") << "the demo reply names no code: the code sent";
    EXPECT_EQ(backoffice->state().coupons[0]["redemptions"], 1);
}

// A coupon is good for one redemption: the back-office deactivates it, so the same code is refused
// the second time, and the refusal reaches the page as the server's message, in the terminal's language.
TEST_F(CouponServiceTest, RedeemedCouponCannotBeRedeemedAgain) {
    await(service->redeem(QStringLiteral("WELCOME10")));
    EXPECT_EQ(backoffice->state().coupons[0]["is_active"], false);
    const auto again = failureOf(service->redeem(QStringLiteral("welcome10")));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->code(), QStringLiteral("coupon_invalid"));
    EXPECT_EQ(backoffice->state().coupons[0]["redemptions"], 1);
    // The refusal reads in the language the terminal asks in.
    EXPECT_EQ(again->message(), QStringLiteral("الكوبون غير صالح."));
    api->setLanguageCode(QStringLiteral("en"));
    const auto inEnglish = failureOf(service->redeem(QStringLiteral("WELCOME10")));
    ASSERT_TRUE(inEnglish.has_value());
    EXPECT_EQ(inEnglish->message(), QStringLiteral("The coupon is not valid."));
}

TEST_F(CouponServiceTest, ConfirmedCodeComesFromTheReply) {
    struct Case {
        const char* why;
        const char* data;
        QString code;
    };
    const Case cases[] = {
        {"the customer coupon's code first", R"({"customer_coupon":{"code":" cust-1 "},"code":"OTHER"})",
         "CUST-1"},
        {"a customer coupon without a code falls back", R"({"customer_coupon":{"id":4},"code":"top"})",
         "TOP"},
        {"a customer coupon that is no map", R"({"customer_coupon":"x","code":"top"})", "TOP"},
        {"no code at all: the code sent", R"({"discount":5})", "SENT"},
    };
    for (const Case& c : cases) {
        answer(c.data);
        EXPECT_EQ(await(service->redeem(QStringLiteral("sent"))).code, c.code) << c.why;
    }
    answer(R"({"customer_coupon":{"code":"  "}})");
    const AppException blank = failureOf(service->redeem(QStringLiteral("sent"))).value();
    EXPECT_EQ(blank.code(), QStringLiteral("coupon_code_required")) << "a blank confirmed code";
}

TEST_F(CouponServiceTest, BlankCodeIsRefusedInTheClientsLanguageWithoutARequest) {
    struct Case {
        QString language;
        QString message;
    };
    for (const Case& c : {Case{"en", "Enter the coupon code."}, Case{"ar", "أدخل كود الكوبون."}}) {
        api->setLanguageCode(c.language);
        const AppException refused = failureOf(service->redeem(QStringLiteral(" \t "))).value();
        EXPECT_EQ(refused.type(), AppExceptionType::validation);
        EXPECT_EQ(refused.code(), QStringLiteral("coupon_code_required"));
        EXPECT_EQ(refused.message(), c.message) << c.language.toStdString();
    }
    EXPECT_TRUE(backoffice->requestsTo(QStringLiteral("/api/pos/coupons/redeem")).isEmpty());
}

TEST_F(CouponServiceTest, CodesWithPathCharactersTravelOnlyInTheBody) {
    for (const QString& code : {QStringLiteral("a/b"), QStringLiteral("../x"), QStringLiteral("50%off"),
                                QStringLiteral("two words")}) {
        answer(R"({})");
        const CouponRedemptionResult result = await(service->redeem(code));
        EXPECT_EQ(backoffice->lastRequest().rawPath, "/api/pos/coupons/redeem") << code.toStdString();
        EXPECT_EQ(lastBody()["code"], code.toUpper().toStdString());
        EXPECT_EQ(result.code, code.toUpper());
    }
}

TEST_F(CouponServiceTest, ServerAndNetworkErrorsPassUnchanged) {
    const AppException invalid = failureOf(service->redeem(QStringLiteral("NOPE"))).value();
    EXPECT_EQ(invalid.statusCode(), 422);
    EXPECT_EQ(invalid.code(), QStringLiteral("coupon_invalid"));
    EXPECT_EQ(invalid.message(), QStringLiteral("الكوبون غير صالح."));

    CouponService unreachable(std::shared_ptr<ApiClient>(makeClient(closedPortUrl())));
    const AppException offline = failureOf(unreachable.redeem(QStringLiteral("WELCOME10"))).value();
    EXPECT_EQ(offline.type(), AppExceptionType::offline);
}

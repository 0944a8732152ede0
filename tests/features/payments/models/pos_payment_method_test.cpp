#include "core/errors/app_exception.h"
#include "features/payments/application/pos_payment_method_provider.h"
#include "features/payments/data/pos_payment_method_repository.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <gtest/gtest.h>

using namespace tpos;

TEST(PosPaymentMethod, ReadsTheContextsMethods) {
    struct Case {
        const char* json;
        const char* code;
        const char* nameAr;
        bool cash;
        bool system;
        bool active;
        const char* why;
    };
    const Case cases[] = {
        {R"({"method":"  knet "})", "knet", "knet", false, true, true,
         "code from method, names fall back to the code"},
        {R"({"code":"cash","is_cash":false})", "cash", "cash", true, true, true,
         "the code cash is cash whatever the flag"},
        {R"({"code":"x","is_active":0})", "x", "x", false, false, true, "only the boolean false deactivates"},
        {R"({"code":"x","is_active":false,"is_cash":"true","is_system":1})", "x", "x", false, false, false,
         "texts and numbers are not booleans"},
        {R"({"code":"Cash","name_ar":"نقد"})", "Cash", "نقد", false, false, true,
         "codes compare with letter case"},
        {R"({"name_en":"Gift"})", "", "", false, false, true, "no code: the screens leave it out"},
        {R"({"code":"gift","label_ar":" بطاقة هدية ","is_system":true})", "gift", " بطاقة هدية ", false, true,
         true, "names are kept untrimmed"},
    };
    for (const auto& c : cases) {
        const auto method = PosPaymentMethod::fromJson(Json::parse(c.json));
        EXPECT_EQ(method.code, QString::fromUtf8(c.code)) << c.why;
        EXPECT_EQ(method.nameAr, QString::fromUtf8(c.nameAr)) << c.why;
        EXPECT_EQ(method.isCash, c.cash) << c.why;
        EXPECT_EQ(method.isSystem, c.system) << c.why;
        EXPECT_EQ(method.isActive, c.active) << c.why;
    }
    EXPECT_EQ(PosPaymentMethod::fromJson(Json::parse(R"({"id":7,"code":"cash"})")).id, QStringLiteral("7"));
    EXPECT_FALSE(PosPaymentMethod::fromJson(Json::parse(R"({"code":"cash"})")).id.has_value());
}

// Without listed methods the screens offer cash, KNET and card under the names every other screen,
// report and receipt gives them, so a sale rung up on them is counted with the same method's others.
TEST(PosPaymentMethod, TheTerminalsOwnMethodsCarryTheNamesOfTheTableOfMethods) {
    const std::vector<PosPaymentMethod> methods = PosPaymentMethod::systemFallback();
    ASSERT_EQ(methods.size(), 3u);
    const char* expected[][4] = {
        {"cash", "نقدي", "Cash", "cash"}, {"knet", "كي نت", "KNET", ""}, {"card", "بطاقة", "Card", ""}};
    for (std::size_t i = 0; i < methods.size(); ++i) {
        EXPECT_EQ(methods[i].code, QString::fromUtf8(expected[i][0]));
        EXPECT_EQ(methods[i].nameAr, QString::fromUtf8(expected[i][1])) << expected[i][0];
        EXPECT_EQ(methods[i].nameEn, QString::fromUtf8(expected[i][2])) << expected[i][0];
        EXPECT_EQ(methods[i].isCash, *expected[i][3] != '\0') << expected[i][0];
        EXPECT_TRUE(methods[i].isSystem);
        EXPECT_TRUE(methods[i].isActive);
    }
}

using PosPaymentMethodRepositoryTest = BackofficeFixture;

TEST_F(PosPaymentMethodRepositoryTest, CreatesOnTheServerThenReloadsTheCatalogue) {
    signIn();
    std::shared_ptr<ApiClient> api(makeClient(backoffice->baseUrl()).release());
    api->setAuthToken(backoffice->issueToken());
    int reloads = 0;
    PosPaymentMethodRepository repository(api, [&reloads]() -> QCoro::Task<> {
        ++reloads;
        co_return;
    });
    const auto created = await(repository.create(QStringLiteral("بطاقة هدية"), QStringLiteral("Gift card")));
    EXPECT_FALSE(created.refreshFailure);
    const PosPaymentMethod& method = created.method;
    EXPECT_EQ(method.nameAr, QStringLiteral("بطاقة هدية"));
    EXPECT_EQ(method.nameEn, QStringLiteral("Gift card"));
    EXPECT_EQ(reloads, 1);
    const auto body = Json::parse(backoffice->lastRequest().body.toStdString());
    EXPECT_EQ(body.at("name_ar"), "بطاقة هدية");

    backoffice->script("POST", "*", TestBackoffice::fail(422, "validation_failed", "الاسم مطلوب"));
    EXPECT_THROW(await(repository.create(QString(), QString())), AppException);
    EXPECT_EQ(reloads, 1) << "a refused request reloads nothing";
}

// The server has the method once it answered: a reload that fails afterwards is told, not raised,
// so nobody is led to send the request again and create the method twice.
TEST_F(PosPaymentMethodRepositoryTest, AFailedReloadAfterTheServerAcceptedIsToldNotRaised) {
    signIn();
    std::shared_ptr<ApiClient> api(makeClient(backoffice->baseUrl()).release());
    api->setAuthToken(backoffice->issueToken());
    PosPaymentMethodRepository repository(api, []() -> QCoro::Task<> {
        throw AppException(QStringLiteral("offline"), AppExceptionType::offline);
        co_return;
    });
    CreatedPaymentMethod created;
    EXPECT_NO_THROW(created = await(repository.create(QStringLiteral("آجل"), QStringLiteral("Deferred"))));
    EXPECT_EQ(created.method.nameEn, QStringLiteral("Deferred"));
    ASSERT_TRUE(created.refreshFailure);
    EXPECT_EQ(*created.refreshFailure, QStringLiteral("offline"));
    int posts = 0;
    for (const auto& request : backoffice->requests())
        posts += request.method == "POST" ? 1 : 0;
    EXPECT_EQ(posts, 1);
}

TEST(PosPaymentMethodRepositoryProvider, IsBuiltWithoutTouchingTheRegisterContext) {
    ProviderContainer container;
    EXPECT_NE(container.read(posPaymentMethodRepositoryProvider), nullptr);
}

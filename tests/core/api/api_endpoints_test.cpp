#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/errors/app_exception.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    return keys;
}

Json bodyOf(const BackofficeRequest& request) {
    return Json::parse(request.body.toStdString());
}
} // namespace

TEST(ApiPathSegment, EncodesOutsideInputAsOneSegment) {
    struct Case {
        const char* value;
        const char* encoded;
        const char* why;
    };
    const Case cases[] = {
        {"12", "12", "plain ids stay"},
        {"A-z_0.9!~*'()", "A-z_0.9!~*'()", "unreserved characters stay"},
        {"12/a", "12%2Fa", "a slash cannot add a segment"},
        {"a b", "a%20b", "space"},
        {"?#&=%+", "%3F%23%26%3D%25%2B", "query and escape characters"},
        {"قهوة", "%D9%82%D9%87%D9%88%D8%A9", "UTF-8 bytes, upper-case hex"},
        {"a..b", "a..b", "dots beside other characters are harmless"},
        {"../auth/login", "..%2Fauth%2Flogin", "a climbing path stays one segment"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApiPath::segment(QString::fromUtf8(c.value)), QString::fromUtf8(c.encoded)) << c.why;
    }
    // Values that would change the path are refused: an empty id ("//"), and dot runs, which URL
    // normalisation turns back into "." and ".." segments even when written as %2E.
    for (const char* value : {"", ".", "..", "..."}) {
        try {
            ApiPath::segment(QString::fromLatin1(value));
            ADD_FAILURE() << "accepted \"" << value << '"';
        } catch (const AppException& error) {
            EXPECT_EQ(error.type(), AppExceptionType::validation) << value;
        }
    }
}

using ApiEndpointsTest = BackofficeFixture;

TEST_F(ApiEndpointsTest, PathParametersReachTheServerAsOneEncodedSegment) {
    signIn();
    struct Case {
        std::function<QCoro::Task<ApiEnvelope>()> call;
        const char* rawPath;
        const char* why;
    };
    const Case cases[] = {
        {[&] { return client->openShift(Json(1), QStringLiteral("l"), 0, QStringLiteral("12/a")); },
         "/api/pos/registers/12%2Fa/open-shift", "slash in a register id"},
        {[&] { return client->fetchProductByBarcode(QStringLiteral("62 81")); },
         "/api/pos/products/barcode/62%2081", "space in a barcode"},
        {[&] { return client->fetchProductByBarcode(QStringLiteral("a..b")); },
         "/api/pos/products/barcode/a..b", "dots inside a value"},
        {[&] { return client->closeShift(0, Json(1), std::nullopt, QStringLiteral("../../auth/login")); },
         "/api/pos/shifts/..%2F..%2Fauth%2Flogin/close", "climbing shift id"},
    };
    for (const auto& c : cases) {
        try {
            await(c.call());
        } catch (const AppException&) {
            // Unknown ids are refused by the server; only the path matters here.
        }
        EXPECT_EQ(backoffice->lastRequest().rawPath, QByteArray(c.rawPath)) << c.why;
    }
    const QStringList segments =
        backoffice->requestsTo(QStringLiteral("/api/pos/registers/12%2Fa/open-shift")).value(0).segments();
    EXPECT_EQ(segments.value(3), QStringLiteral("12/a")) << "the server reads the id as one value";

    // A dot run never leaves the terminal: it would climb to another endpoint.
    const qsizetype sent = backoffice->requests().size();
    EXPECT_THROW(await(client->fetchProductByBarcode(QStringLiteral(".."))), AppException);
    EXPECT_EQ(backoffice->requests().size(), sent);
}

TEST_F(ApiEndpointsTest, PullSendsTheCursorOnlyWhenItIsNotBlank) {
    signIn();
    struct Case {
        std::optional<QString> cursor;
        const char* query;
    };
    const Case cases[] = {{std::nullopt, ""},
                          {QStringLiteral(" "), ""},
                          {QStringLiteral(" c1 "), "cursor=%20c1%20"},
                          {QStringLiteral("a&b=c"), "cursor=a%26b%3Dc"}};
    for (const auto& c : cases) {
        await(client->pullPosSync(c.cursor));
        EXPECT_EQ(backoffice->lastRequest().query, QByteArray(c.query))
            << c.cursor.value_or("none").toStdString();
    }
    EXPECT_EQ(backoffice->lastRequest().queryValue(QStringLiteral("cursor")), QStringLiteral("a&b=c"));
}

TEST_F(ApiEndpointsTest, ProvisioningBodiesAndReplies) {
    signIn();
    const ApiEnvelope pos = await(client->provisionPosRegister());
    const Json registerBody = bodyOf(backoffice->lastRequest());
    EXPECT_EQ(keysOf(registerBody),
              (std::vector<std::string>{"name_ar", "name_en", "register_code", "pos_mode", "allow_offline",
                                        "require_shift", "settings_json"}));
    EXPECT_TRUE(registerBody["register_code"].is_null());
    EXPECT_FALSE(pos.data["id"].is_null());

    await(client->provisionPosDevice(QStringLiteral("DEV-9"), std::nullopt, Json(nullptr)));
    const Json deviceBody = bodyOf(backoffice->lastRequest());
    EXPECT_EQ(keysOf(deviceBody), (std::vector<std::string>{
                                      "device_code", "device_name", "device_type", "platform", "app_version",
                                      "pos_mode", "register_id", "register_code", "settings_json"}));
    EXPECT_TRUE(deviceBody["register_id"].is_null()) << "no numeric register id is sent as null";
    EXPECT_EQ(backoffice->state().devices.size(), 1u);
}

TEST_F(ApiEndpointsTest, ShiftOpensAndClosesOnTheServer) {
    backoffice->seedDemoStore();
    signIn();
    const ApiEnvelope opened =
        await(client->openShift(Json(52), QStringLiteral("local-7"), 25000, QStringLiteral("11")));
    const Json openBody = bodyOf(backoffice->lastRequest());
    EXPECT_EQ(keysOf(openBody), (std::vector<std::string>{"opening_cash_fils", "employee_id", "cashier_id",
                                                          "notes", "local_id", "local_offline_uuid"}));
    EXPECT_EQ(openBody["opening_cash_fils"], 25000);
    const QString shiftId = QString::number(opened.data["shift"]["id"].get<long long>());

    try {
        await(client->openShift(Json(52), QStringLiteral("local-8"), 0, QStringLiteral("11")));
        ADD_FAILURE() << "a second open shift on one register is refused";
    } catch (const AppException& error) {
        EXPECT_EQ(error.type(), AppExceptionType::validation);
        EXPECT_EQ(error.statusCode(), 409);
        EXPECT_EQ(error.code(), QStringLiteral("shift_already_open"));
    }

    await(client->closeShift(30500, Json(52), QStringLiteral("عد النقد"), shiftId));
    EXPECT_EQ(keysOf(bodyOf(backoffice->lastRequest())),
              (std::vector<std::string>{"closing_cash_fils", "employee_id", "cashier_id", "notes"}));
    EXPECT_EQ(backoffice->state().shifts[0]["status"], "closed");
    EXPECT_EQ(backoffice->state().shifts[0]["notes"], "عد النقد");
}

TEST_F(ApiEndpointsTest, PushedEntriesAreAppliedOncePerIdempotencyKey) {
    signIn();
    Json item = Json::object();
    item["uuid"] = "q-1";
    item["idempotency_key"] = "pos_invoice:inv-1:create";
    item["entity_type"] = "pos_invoice";
    item["entity_uuid"] = "inv-1";
    item["operation"] = "create";
    item["payload"] = Json::object();
    Json body = Json::object();
    body["items"] = Json::array({item});

    const ApiEnvelope first = await(client->pushPosSync(body));
    body["items"][0]["uuid"] = "q-1-again";
    const ApiEnvelope second = await(client->pushPosSync(body));
    EXPECT_EQ(first.data["results"][0]["status"], "processed");
    EXPECT_EQ(second.data["results"][0]["entity_id"], first.data["results"][0]["entity_id"]);
    EXPECT_EQ(second.data["results"][0]["uuid"], "q-1-again") << "results are matched by the sent uuid";
    EXPECT_EQ(backoffice->state().pushed.size(), 1u);
}

TEST_F(ApiEndpointsTest, PushSendsTheFilsFormOfAmounts) {
    signIn();
    const Json body = Json::parse(R"({"items":[{"uuid":"q-1","idempotency_key":"k-1","payload":
        {"total":"1.500","total_fils":1500,"lines":[{"unit_price":"0.500","unit_price_fils":500,"amount":"0.500"}]}}]})");
    await(client->pushPosSync(body));
    const Json sent = bodyOf(backoffice->lastRequest())["items"][0]["payload"];
    EXPECT_FALSE(sent.contains("total")) << "the decimal twin of total_fils is dropped";
    EXPECT_EQ(sent["total_fils"], 1500);
    EXPECT_FALSE(sent["lines"][0].contains("unit_price"));
    EXPECT_EQ(sent["lines"][0]["amount"], "0.500") << "a decimal without its fils twin is kept";
    EXPECT_EQ(body["items"][0]["payload"]["total"], "1.500") << "the caller's body is not changed";
}

TEST_F(ApiEndpointsTest, DemoStoreServesCatalogueStaffAndCoupons) {
    backoffice->seedDemoStore();
    signIn();
    const ApiEnvelope product = await(client->fetchProductByBarcode(QStringLiteral("6281000000324")));
    EXPECT_EQ(product.data["name_en"], "Coffee");
    EXPECT_EQ(product.data["matched_variant_id"], 312) << "a variant barcode finds its product";

    Json coupon = Json::object();
    coupon["code"] = "welcome10";
    EXPECT_EQ(await(client->redeemCoupon(coupon)).data["coupon"]["value"], 10);

    const ApiEnvelope bootstrap = await(client->fetchPosBootstrap());
    EXPECT_EQ(bootstrap.data["categories"].size(), 3u);
    EXPECT_TRUE(bootstrap.data["employees"][1]["pin_hash"].get<std::string>().rfind("$2a$10$", 0) == 0)
        << "staff PINs are bcrypt hashes, cost 10";
}

#include "core/errors/app_exception.h"
#include "features/online_orders/application/online_orders_controller.h"
#include "shared/services/realtime/api_realtime_channel_authorizer.h"
#include "shared/services/realtime/realtime_order_updates_service.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"
#include "test_realtime_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

using namespace tpos;

TEST(OnlineOrder, ReadsTheServersOrder) {
    const auto order = OnlineOrder::fromJson(Json::parse(R"({
        "id": 42, "total_amount_fils": 250.0, "customer": {"name": "سارة", "phone": "+96550000000"},
        "items": [{"name_en": "Latte", "total_amount_fils": "1500",
                   "modifiers": [{"name_ar": "حليب شوفان"}, {"name_en": "Extra shot"}, {"name_en": ""},
                                 {"name": "Ice", "price_fils": 0}, 5]},
                  "junk"]})"));
    EXPECT_EQ(order.id, 42);
    EXPECT_EQ(order.orderNumber, QStringLiteral("#42")) << "the number falls back to # and the id";
    EXPECT_EQ(order.serviceType, QStringLiteral("pickup"));
    EXPECT_EQ(order.typeLabel(false), QStringLiteral("Pickup"));
    EXPECT_EQ(order.totalFils, 0) << "250.0 is not a decimal integer text";
    EXPECT_EQ(order.customerName, QStringLiteral("سارة"));
    EXPECT_EQ(order.currency, QStringLiteral("KWD"));
    ASSERT_EQ(order.items.size(), 1u);
    EXPECT_EQ(order.items[0].quantity, QStringLiteral("1"));
    EXPECT_EQ(order.items[0].totalFils, 1500);
    ASSERT_EQ(order.items[0].modifiers.size(), 3u) << "the nameless entry and the non-object are left out";
    EXPECT_EQ(order.items[0].modifiers[0], Json::parse(R"({"name_ar": "حليب شوفان"})"));
    EXPECT_EQ(order.items[0].modifiers[2], Json::parse(R"({"name": "Ice", "price_fils": 0})"))
        << "kept as sent, as a cart line keeps its modifiers";
    EXPECT_TRUE(order.items[0].options.empty());

    struct Case {
        const char* json;
        std::int64_t total;
        const char* arabicLabel;
    };
    const Case cases[] = {
        {R"({"total_amount_fils": 250, "fulfillment_method": "DELIVERY"})", 250, "توصيل"},
        {R"({"total_amount_fils": "250", "service_type": "dine_in"})", 250, "طلب طاولة"},
        {R"({"total_amount_fils": " 250", "service_type": "table"})", 250, "طلب طاولة"},
    };
    for (const auto& c : cases) {
        const auto read = OnlineOrder::fromJson(Json::parse(c.json));
        EXPECT_EQ(read.totalFils, c.total) << c.json;
        EXPECT_EQ(read.typeLabel(true), QString::fromUtf8(c.arabicLabel)) << c.json;
    }
}

namespace {
struct CountingSound : OnlineOrderAlertSound {
    void play() override { ++plays; }
    int plays = 0;
};

BackofficeJson order(int id, const char* number) {
    return BackofficeJson{
        {"id", id}, {"order_number", number}, {"total_amount_fils", 1250}, {"status", "new"}};
}

class OnlineOrdersTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        api = std::shared_ptr<ApiClient>(makeClient(backoffice->baseUrl()).release());
        api->setAuthToken(backoffice->issueToken());
        realtime = std::make_unique<TestRealtimeServer>(backoffice->state().realtimeKey,
                                                        backoffice->state().realtimeSecret);
        ASSERT_NE(realtime->listen(), 0);
        sound = std::make_shared<CountingSound>();
        backoffice->state().onlineOrders = BackofficeJson::array({order(1, "A-1"), order(2, "A-2")});
    }

    void assign(bool enabled, const char* channel = "private-register.7") {
        auto& assignment = backoffice->state().realtimeAssignment;
        assignment = BackofficeJson{{"enabled", enabled},
                                    {"channel", channel},
                                    {"scheme", "http"},
                                    {"host", "127.0.0.1"},
                                    {"port", QString::number(realtime->port()).toStdString()},
                                    {"key", backoffice->state().realtimeKey.toStdString()}};
    }

    // The periodic check reloads the list from the server; tests that do not exercise it keep it slow.
    std::unique_ptr<OnlineOrdersController>
    makeController(std::chrono::milliseconds recheck = std::chrono::seconds(30)) {
        auto client = api;
        return std::make_unique<OnlineOrdersController>(
            api,
            [client] {
                return std::make_unique<RealtimeOrderUpdatesService>(
                    std::make_shared<ApiRealtimeChannelAuthorizer>(client));
            },
            sound, recheck);
    }

    std::shared_ptr<ApiClient> api;
    std::unique_ptr<TestRealtimeServer> realtime;
    std::shared_ptr<CountingSound> sound;
};
} // namespace

TEST_F(OnlineOrdersTest, AnAssignmentThatIsNotTheBooleanTrueLeavesOrdersOff) {
    backoffice->state().realtimeAssignment = BackofficeJson{{"enabled", "true"}, {"channel", "c"}};
    auto controller = makeController();
    await(controller->build());
    ASSERT_TRUE(controller->current().has_value());
    EXPECT_FALSE(controller->current()->enabled);
    EXPECT_TRUE(controller->current()->orders.empty());
    EXPECT_TRUE(controller->recheckRunning());
    EXPECT_EQ(realtime->connectionCount(), 0);
}

TEST_F(OnlineOrdersTest, LoadsSubscribesAndPutsNewOrdersOnTop) {
    assign(true);
    auto controller = makeController();
    await(controller->build());
    ASSERT_TRUE(controller->current() && controller->current()->enabled);
    EXPECT_EQ(controller->current()->orders.size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return controller->current()->connected; }))
        << "the channel is signed by the back-office and subscribed";

    const QJsonObject created{{QStringLiteral("id"), 3},
                              {QStringLiteral("order_number"), QStringLiteral("A-3")}};
    realtime->sendOrder(created, true);
    ASSERT_TRUE(waitUntil([&] { return controller->current()->orders.size() == 3; }));
    EXPECT_EQ(controller->current()->orders.front().orderNumber, QStringLiteral("A-3"));
    EXPECT_EQ(sound->plays, 1);

    const QJsonObject again{{QStringLiteral("id"), 1},
                            {QStringLiteral("order_number"), QStringLiteral("A-1b")}};
    realtime->sendOrder(again, false, true);
    ASSERT_TRUE(waitUntil([&] { return controller->current()->orders.front().id == 1; }));
    EXPECT_EQ(controller->current()->orders.size(), 3u) << "a repeated order replaces itself";
    EXPECT_EQ(controller->current()->orders.front().orderNumber, QStringLiteral("A-1b"));
    EXPECT_EQ(sound->plays, 2);
}

// The back-office signs the channel for the terminal (JSON) and for the protocol's own clients (a
// form-encoded body); anything but two texts is refused and the server keeps answering.
TEST_F(OnlineOrdersTest, TheChannelAuthEndpointSignsJsonAndFormBodiesAndRefusesTheRest) {
    const QByteArray json = "application/json";
    const QByteArray form = "application/x-www-form-urlencoded";
    struct Case {
        QByteArray contentType;
        QByteArray body;
        int status;
        const char* why;
    };
    const Case cases[] = {
        {json, R"({"socket_id":123.456,"channel_name":"private-register.7"})", 422, "a number as socket id"},
        {json, R"({"socket_id":["123.456"],"channel_name":"private-register.7"})", 422,
         "a list as socket id"},
        {json, R"({"socket_id":"123.456"})", 422, "no channel"},
        {form, "socket_id=123.456", 422, "no channel in the form"},
        {json, "not json", 422, "not JSON"},
        {json, R"({"socket_id":"123.456","channel_name":"private-register.7"})", 200, "JSON"},
        {form, "socket_id=123.456&channel_name=private%2Dregister.7", 200, "a form"},
    };
    const QString expected =
        TestRealtimeServer::signature(backoffice->state().realtimeKey, backoffice->state().realtimeSecret,
                                      QStringLiteral("123.456"), QStringLiteral("private-register.7"));
    const QByteArray bearer = "Bearer " + backoffice->issueToken().toUtf8();
    QNetworkAccessManager network;
    for (const auto& c : cases) {
        QNetworkRequest request(
            QUrl(backoffice->baseUrl() + QStringLiteral("/api/pos/online-orders/realtime/auth")));
        request.setRawHeader("Authorization", bearer);
        request.setRawHeader("Accept", "application/json");
        request.setHeader(QNetworkRequest::ContentTypeHeader, c.contentType);
        std::unique_ptr<QNetworkReply> reply(network.post(request, c.body));
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); })) << c.why;
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), c.status) << c.why;
        if (c.status != 200) continue;
        const Json answer = Json::parse(reply->readAll().toStdString(), nullptr, false);
        ASSERT_TRUE(answer.is_object()) << c.why;
        EXPECT_EQ(answer.value("auth", std::string()), expected.toStdString()) << c.why;
    }
}

TEST_F(OnlineOrdersTest, AcceptAndRejectTheSelectedOrder) {
    assign(true);
    auto controller = makeController();
    await(controller->build());
    EXPECT_FALSE(await(controller->acceptSelected())) << "nothing selected";

    controller->select(1);
    auto first = controller->acceptSelected();
    EXPECT_TRUE(controller->current()->processing);
    EXPECT_FALSE(await(controller->rejectSelected())) << "one decision at a time";
    EXPECT_TRUE(await(std::move(first)));
    ASSERT_EQ(controller->current()->orders.size(), 1u);
    EXPECT_FALSE(controller->current()->selected.has_value());
    EXPECT_EQ(backoffice->state().onlineOrders[0]["status"], "accepted");

    controller->select(2);
    // Scripted for the reject path only: the realtime channel's signing request is a POST too.
    backoffice->script("POST", ApiClient::rejectOnlineOrderPath(2),
                       TestBackoffice::fail(500, "server_error", "down"));
    EXPECT_THROW(await(controller->rejectSelected()), AppException);
    EXPECT_FALSE(controller->current()->processing);
    ASSERT_TRUE(controller->current()->selected.has_value()) << "a failed decision keeps the order selected";
    EXPECT_EQ(controller->current()->selected->id, 2);

    EXPECT_TRUE(await(controller->rejectSelected()));
    const auto rejectBody = Json::parse(backoffice->lastRequest().body.toStdString());
    EXPECT_EQ(rejectBody.at("reason"), "Rejected from POS");
}

TEST_F(OnlineOrdersTest, RefreshDropsASelectionTheServerNoLongerLists) {
    assign(true);
    auto controller = makeController();
    await(controller->build());
    controller->select(2);
    backoffice->state().onlineOrders[1]["status"] = "accepted"; // accepted on another device
    await(controller->refresh());
    EXPECT_EQ(controller->current()->orders.size(), 1u);
    EXPECT_FALSE(controller->current()->selected.has_value());
}

TEST_F(OnlineOrdersTest, AFailedFirstAssignmentKeepsCheckingAndSwitchesOn) {
    backoffice->script("GET", "/api/pos/online-orders/realtime",
                       TestBackoffice::fail(503, "unavailable", "later"));
    assign(true);
    auto controller = makeController(std::chrono::milliseconds(50));
    await(controller->build());
    EXPECT_FALSE(controller->current()->enabled);
    EXPECT_TRUE(controller->recheckRunning()) << "the register is not cut off until a rebuild";
    ASSERT_TRUE(waitUntil([&] { return controller->current() && controller->current()->enabled; }));
    EXPECT_EQ(controller->current()->orders.size(), 2u);

    assign(true, "private-register.8"); // moved to another channel: rebuilt, connected anew
    ASSERT_TRUE(waitUntil(
        [&] { return realtime->subscribedChannels().contains(QStringLiteral("private-register.8")); }));
}

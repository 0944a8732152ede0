#include "backoffice_state_file.h"

#include "core/api/api_client.h"
#include "core/utils/json_read.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "test_backoffice.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace tpos;

namespace {

// The demo back-office as the run command starts it: the state in a folder, the demo store seeded
// only when the folder holds none.
std::unique_ptr<TestBackoffice> startDemoBackoffice(const QString& folder) {
    auto backoffice = std::make_unique<TestBackoffice>();
    QString error;
    EXPECT_TRUE(backoffice->keepStateIn(folder, &error)) << error.toStdString();
    if (!backoffice->restoredSavedState()) backoffice->seedDemoStore();
    EXPECT_NE(backoffice->listen(0), 0);
    return backoffice;
}

std::unique_ptr<ApiClient> clientOf(const TestBackoffice& backoffice, const QString& token = {}) {
    ApiClient::Options options;
    options.baseUrl = backoffice.baseUrl();
    options.timeout = std::chrono::seconds(30);
    auto client = std::make_unique<ApiClient>(options);
    if (!token.isEmpty()) client->setAuthToken(token);
    return client;
}

Json pushedSale(const QString& id, int sequence, const QString& deviceId, const QString& businessDate) {
    Json payload = Json::object();
    payload["device_id"] = deviceId;
    payload["queue_number"] = QStringLiteral("T001-%1").arg(sequence, 5, 10, QLatin1Char('0'));
    payload["queue_business_date"] = businessDate;
    payload["queue_sequence"] = sequence;
    Json item = Json::object();
    item["uuid"] = QStringLiteral("q-") + id;
    item["idempotency_key"] = QStringLiteral("pos_invoice:%1:create").arg(id);
    item["entity_type"] = "pos_invoice";
    item["entity_uuid"] = id;
    item["operation"] = "create";
    item["payload"] = payload;
    Json body = Json::object();
    body["items"] = Json::array({item});
    return body;
}

} // namespace

// The local run restarts the back-office in the middle of a shift: the terminal stays signed in, on
// the same device, with its shift open and its order numbers going on from where they were.
TEST(BackofficeStateFile, RestartChangesNothingForTheTerminal) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString deviceCode = QStringLiteral("terminal-7");
    QString token;
    Json device;
    Json firstContext;
    {
        const auto backoffice = startDemoBackoffice(folder.path());
        EXPECT_FALSE(backoffice->restoredSavedState()) << "an empty folder holds no state";
        auto client = clientOf(*backoffice);
        const ApiEnvelope login =
            await(client->login(deviceCode, TestBackoffice::demoPassword, TestBackoffice::demoPhone));
        token = QString::fromStdString(login.data["token"].get<std::string>());
        client->setAuthToken(token);
        device = await(client->provisionPosDevice(deviceCode, QStringLiteral("REG-1"), Json(11))).data;
        client->setDeviceCode(Json(deviceCode));
        client->setDeviceId(device["id"]);
        await(client->openShift(Json(52), QStringLiteral("shift-local-1"), 5000, QStringLiteral("11")));
        firstContext = await(client->fetchPosBootstrap()).data;
        const QString today = QString::fromStdString(
            firstContext["offline_settings"]["queue_business_date"].get<std::string>());
        await(client->pushPosSync(
            pushedSale(QStringLiteral("inv-1"), 1, JsonRead::text(device, {"id"}).value(), today)));
        await(client->pushPosSync(
            pushedSale(QStringLiteral("inv-2"), 2, JsonRead::text(device, {"id"}).value(), today)));
    }
    ASSERT_TRUE(QFile::exists(BackofficeStateFile::pathIn(folder.path())));

    const auto restarted = startDemoBackoffice(folder.path());
    EXPECT_TRUE(restarted->restoredSavedState());
    auto client = clientOf(*restarted, token);
    client->setDeviceCode(Json(deviceCode));
    client->setDeviceId(device["id"]);
    const Json context = await(client->fetchPosBootstrap()).data; // not 401: the token still counts
    EXPECT_EQ(context["device"]["id"], device["id"]) << "the same device, not a new one";
    EXPECT_EQ(context["register"]["code"], "REG-1");
    EXPECT_EQ(context["offline_settings"]["queue_sequence_seed"], 2)
        << "the next order of the day is 3, not 1 again";

    const auto shiftAgain =
        failureOf(client->openShift(Json(52), QStringLiteral("shift-local-2"), 0, QStringLiteral("11")));
    ASSERT_TRUE(shiftAgain.has_value());
    EXPECT_EQ(shiftAgain->code(), QStringLiteral("shift_already_open")) << "the open shift is still open";

    const Json again = pushedSale(
        QStringLiteral("inv-2"), 2, JsonRead::text(device, {"id"}).value(),
        QString::fromStdString(context["offline_settings"]["queue_business_date"].get<std::string>()));
    EXPECT_EQ(await(client->pushPosSync(again)).data["results"][0]["duplicate"], true)
        << "a sale sent before the restart is not applied twice";

    const ApiEnvelope registered =
        await(client->provisionPosDevice(deviceCode, QStringLiteral("REG-1"), Json(11)));
    EXPECT_EQ(registered.data["id"], device["id"]) << "linking again finds the device it knows";
}

// What the demo store was changed to survives too, and a damaged file is refused with its reason
// instead of being replaced by a fresh store.
TEST(BackofficeStateFile, ChangesSurviveAndADamagedFileIsRefused) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    {
        const auto backoffice = startDemoBackoffice(folder.path());
        auto client = clientOf(*backoffice, backoffice->issueToken());
        Json coupon = Json::object();
        coupon["code"] = "WELCOME10";
        await(client->redeemCoupon(coupon));
        const ApiEnvelope method =
            await(client->createPosPaymentMethod(QStringLiteral("آجل"), QStringLiteral("On account")));
        EXPECT_TRUE(method.data.contains("id"));
    }
    {
        const auto restarted = startDemoBackoffice(folder.path());
        EXPECT_EQ(restarted->state().paymentMethods.size(), 4u);
        EXPECT_EQ(restarted->state().coupons[0]["redemptions"], 1);
        EXPECT_EQ(restarted->state().staff.size(), 2u) << "the demo store is not seeded twice";
    }

    QFile file(BackofficeStateFile::pathIn(folder.path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    file.close();
    TestBackoffice damaged;
    QString error;
    EXPECT_FALSE(damaged.keepStateIn(folder.path(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("state.json"))) << error.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{ not json")) << "the damaged file is kept for a look";
}

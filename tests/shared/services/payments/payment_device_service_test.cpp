#include "shared/services/payments/payment_device_service.h"

#include "core/errors/app_exception.h"
#include "core/offline/memory_offline_store.h"
#include "core/utils/lan_address.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "support/fake_payment_bridge.h"
#include "support/permission_cases.h"

#include <QSslSocket>
#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;

namespace {

class PaymentDeviceServiceTest : public ::testing::Test {
protected:
    PaymentDeviceService::Timeouts quickTimeouts() {
        PaymentDeviceService::Timeouts timeouts;
        timeouts.bridge.receive = 600ms;
        timeouts.probeLimit = 1500ms;
        return timeouts;
    }

    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::optional<Employee> employee = tpos::testing::employeeWith("1", "manager", std::nullopt);
    PaymentDeviceService service{store, quickTimeouts(), [this] { return employee; }};
    FakePaymentBridge bridge;

    PosPaymentDevice saveBridgeDevice(const QString& scheme = "http") {
        PaymentDeviceService::DeviceSetup setup;
        setup.name = "Counter terminal";
        setup.host = "127.0.0.1";
        setup.port = bridge.port();
        setup.scheme = scheme;
        setup.basePath = "/v1";
        setup.apiToken = " secret-token ";
        setup.paymentMethods = {"knet", "card"};
        return await(service.save(setup));
    }

    PaymentDeviceService::ChargeRequest chargeOf(const PosPaymentDevice& device, std::int64_t fils,
                                                 const QString& key = "cart-1:knet:1250") {
        PaymentDeviceService::ChargeRequest request;
        request.amountFils = fils;
        request.device = device;
        request.idempotencyKey = key;
        request.paymentMethod = "knet";
        request.posDeviceId = "7";
        request.registerId = "reg-1";
        return request;
    }

    // The failure of a charge; an approved charge fails the test.
    PaymentDeviceException chargeFailure(const PaymentDeviceService::ChargeRequest& request) {
        try {
            await(service.charge(request));
        } catch (const PaymentDeviceException& error) {
            return error;
        }
        ADD_FAILURE() << "charge was approved";
        return PaymentDeviceException("none", "none");
    }

    QString saveFailure(PaymentDeviceService::DeviceSetup setup) {
        try {
            await(service.save(setup));
        } catch (const AppException& error) {
            EXPECT_EQ(error.type(), AppExceptionType::validation);
            return error.message();
        }
        return {};
    }
};

Json storedRecord(const QString& id, const QString& name, const QString& host, int port, Json methods) {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["host"] = host;
    json["port"] = port;
    json["payment_methods"] = std::move(methods);
    return json;
}

} // namespace

TEST_F(PaymentDeviceServiceTest, ListsOnlyUsableActiveDevicesByName) {
    await(store->put(PosPaymentDevice::collection, "b",
                     storedRecord("b", "Zeta", "10.0.0.2", 80, Json::array())));
    await(store->put(PosPaymentDevice::collection, "a",
                     storedRecord("a", "Alpha", "10.0.0.1", 80, Json::array({"card"}))));
    await(store->put(PosPaymentDevice::collection, "c",
                     storedRecord("c", "  ", "10.0.0.3", 80, Json::array())));
    await(store->put(PosPaymentDevice::collection, "d",
                     storedRecord("d", "No port", "10.0.0.4", 0, Json::array())));
    Json inactive = storedRecord("e", "Off", "10.0.0.5", 80, Json::array({"knet"}));
    inactive["is_active"] = false;
    await(store->put(PosPaymentDevice::collection, "e", inactive));
    Json damaged = storedRecord("f", "Damaged", "10.0.0.6", 80, "knet");
    await(store->put(PosPaymentDevice::collection, "f", damaged));

    const std::vector<PosPaymentDevice> devices = await(service.devices());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "Alpha");
    EXPECT_EQ(devices[1].name, "Zeta");
    EXPECT_EQ(await(service.deviceForMethod(" CARD "))->id, "a");
    EXPECT_FALSE(await(service.deviceForMethod("knet"))) << "the inactive device is not offered";
}

TEST_F(PaymentDeviceServiceTest, SaveValidatesInOrder) {
    PaymentDeviceService::DeviceSetup setup;
    setup.name = "  ";
    setup.host = "  ";
    setup.port = 0;
    EXPECT_EQ(saveFailure(setup), "عنوان الجهاز مطلوب") << "host comes first, even with a blank name";
    setup.host = "10.0.0.9";
    EXPECT_EQ(saveFailure(setup), "اسم جهاز الدفع مطلوب");
    setup.name = "T";
    EXPECT_EQ(saveFailure(setup), "منفذ جهاز الدفع غير صالح");
    setup.port = 65536;
    EXPECT_EQ(saveFailure(setup), "منفذ جهاز الدفع غير صالح");
    setup.port = 443;
    setup.scheme = "ftp";
    EXPECT_EQ(saveFailure(setup), "بروتوكول جهاز الدفع غير صالح");
    EXPECT_TRUE(await(store->getAll(PosPaymentDevice::collection)).empty()) << "nothing stored on failure";
}

// A path copied with the bridge's address ("https://192.168.1.35:8443/api/v2") is the API path when
// the API path beside it is empty, the default "/v1" or the same; another path there is refused with
// both named, and nothing is stored. A "/" after the host names no path.
TEST_F(PaymentDeviceServiceTest, APathTypedWithTheHostIsTheApiPathOrRefusedNamingBoth) {
    const QString refused = QStringLiteral("(refused)");
    const struct {
        const char* host;
        const char* basePath;
        QString stored; // the base path stored, or refused
    } cases[] = {
        {"https://192.168.1.35:8443/api/v2", "/v1", "/api/v2"},
        {"https://192.168.1.35:8443/api/v2", "", "/api/v2"},
        {"https://192.168.1.35:8443/api/v2", "/", "/api/v2"},
        {"https://192.168.1.35:8443/api/v2/", " api/v2/ ", "/api/v2"},
        {"HTTPS://192.168.1.35:8443/api/v2?#", "/v1", "/api/v2"},
        {"https://١٩٢٫١٦٨٫١٫٣٥:٨٤٤٣/api/v2", "/v1", "/api/v2"},
        {"https://192.168.1.35:8443/", "/v2", "/v2"},
        {"https://192.168.1.35:8443", "/v2", "/v2"},
        {"https://192.168.1.35:8443/api/v2", "/v3", refused},
        {"192.168.1.35:8443/api/v2", "/v1/", "/api/v2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " beside " + c.basePath);
        await(store->clearAll());
        PaymentDeviceService::DeviceSetup setup;
        setup.name = "Bridge";
        setup.host = QString::fromUtf8(c.host);
        setup.port = 8443;
        setup.scheme = "https";
        setup.basePath = QString::fromUtf8(c.basePath);
        if (c.stored == refused) {
            try {
                await(service.save(setup));
                ADD_FAILURE() << "the path typed with the host was dropped";
            } catch (const AppException& error) {
                EXPECT_EQ(error.code(), PosPaymentDevice::pathsDisagree);
                ASSERT_TRUE(error.text());
                const auto plain = [](QString text) {
                    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
                };
                EXPECT_EQ(
                    plain(error.text()->in(QStringLiteral("en"))),
                    "The address says the path /api/v2 and the API base path field says /v3: keep one of "
                    "them");
                EXPECT_EQ(plain(error.message()),
                          "العنوان يذكر المسار /api/v2 وحقل مسار API يذكر /v3: أبقِ أحدهما");
            }
            EXPECT_TRUE(await(store->getAll(PosPaymentDevice::collection)).empty()) << "nothing stored";
            continue;
        }
        const PosPaymentDevice saved = await(service.save(setup));
        EXPECT_EQ(saved.basePath, c.stored);
        EXPECT_EQ(saved.host, "192.168.1.35");
        const std::vector<PosPaymentDevice> listed = await(service.devices());
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].basePath, c.stored);
        EXPECT_EQ(listed[0].uri(QStringLiteral("/payments")).toString(),
                  QStringLiteral("https://192.168.1.35:8443") + c.stored + QStringLiteral("/payments"));
    }
}

// A user part or a query copied with the bridge's address (a password, a token) has no place in it:
// the address is refused with a reason that names the part, in both languages, and never says what
// it held; nothing is stored. The user part is named first, as it is written first. A "?", "#" or
// "@" with nothing beside it holds nothing and drops nothing: the address is taken.
TEST_F(PaymentDeviceServiceTest, AUserPartQueryOrFragmentTypedWithTheAddressIsRefusedNamingThePart) {
    struct Reason {
        const char* english;
        const char* arabic;
    };
    const Reason userPart{"The address holds a user name or password (…@): a payment bridge's address takes "
                          "none, and the API token has its own field",
                          "العنوان فيه اسم مستخدم أو كلمة مرور (…@): عنوان وسيط الدفع لا يأخذ أيًّا منهما، "
                          "ولرمز API حقله الخاص"};
    const Reason query{"The address holds a query (?…): a payment bridge's address takes none, and the API "
                       "token has its own field",
                       "العنوان فيه استعلام (?…): عنوان وسيط الدفع لا يأخذ استعلامًا، ولرمز API حقله الخاص"};
    const Reason fragment{"The address holds a fragment (#…): a payment bridge's address takes none",
                          "العنوان فيه مقطع (#…): عنوان وسيط الدفع لا يأخذ مقطعًا"};
    const QString userCode = QStringLiteral("payment_device_address_holds_user_part");
    const QString queryCode = QStringLiteral("payment_device_address_holds_query");
    const QString fragmentCode = QStringLiteral("payment_device_address_holds_fragment");
    const struct {
        const char* host;
        QString code; // empty: taken
        Reason reason;
    } cases[] = {
        {"127.0.0.1:38900/v1?token=s3cr3t", queryCode, query},
        {"http://127.0.0.1:38900/v1?s3cr3t#top", queryCode, query},
        {"127.0.0.1:38900?token=s3cr3t", queryCode, query},
        {"kh4lid:s3cr3t@127.0.0.1:38900/v1", userCode, userPart},
        {"HTTP://kh4lid@127.0.0.1:38900", userCode, userPart},
        {":s3cr3t@127.0.0.1:38900/v1", userCode, userPart},
        {"kh4lid:s3cr3t@[::1]:38900/v1?token=s3cr3t", userCode, userPart},
        {"kh4lid:s3cr3t@١٢٧٫٠٫٠٫١:٣٨٩٠٠", userCode, userPart},
        {"127.0.0.1:38900/v1#s3cr3t", fragmentCode, fragment},
        {"127.0.0.1:38900/v1?#s3cr3t", fragmentCode, fragment},
        {"127.0.0.1:38900/v1?", {}, {}},
        {"127.0.0.1:38900/v1#", {}, {}},
        {"http://@127.0.0.1:38900/v1?#", {}, {}},
    };
    const auto plain = [](QString text) { return text.remove(QChar(0x2066)).remove(QChar(0x2069)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        await(store->clearAll());
        PaymentDeviceService::DeviceSetup setup;
        setup.name = "Bridge";
        setup.host = QString::fromUtf8(c.host);
        setup.scheme = "http";
        setup.basePath = "/v1";
        setup.paymentMethods = {"knet"};
        if (c.code.isEmpty()) {
            const PosPaymentDevice saved = await(service.save(setup));
            EXPECT_EQ(saved.uri(QStringLiteral("/health")).toString(),
                      QStringLiteral("http://127.0.0.1:38900/v1/health"));
            continue;
        }
        const std::optional<AppException> refusal = failureOf(service.save(setup));
        ASSERT_TRUE(refusal) << "the part was dropped and the address saved";
        EXPECT_EQ(refusal->code(), c.code);
        EXPECT_EQ(refusal->type(), AppExceptionType::validation);
        ASSERT_TRUE(refusal->text());
        const QString english = refusal->text()->in(QStringLiteral("en"));
        EXPECT_EQ(plain(english), QString::fromUtf8(c.reason.english));
        EXPECT_EQ(plain(refusal->message()), QString::fromUtf8(c.reason.arabic));
        for (const QString& shown : {english, refusal->message()}) {
            EXPECT_FALSE(shown.contains(QStringLiteral("s3cr3t"))) << "the password or token is never shown";
            EXPECT_FALSE(shown.contains(QStringLiteral("kh4lid")));
        }
        EXPECT_TRUE(await(store->getAll(PosPaymentDevice::collection)).empty()) << "nothing stored";
    }
}

// The bridge is charged at the path typed with its address.
TEST_F(PaymentDeviceServiceTest, ACopiedAddressIsChargedAtItsOwnPath) {
    PaymentDeviceService::DeviceSetup setup;
    setup.name = "Counter terminal";
    setup.host = QStringLiteral("http://127.0.0.1:%1/bridge/v2").arg(bridge.port());
    setup.port = bridge.port();
    setup.scheme = "http";
    setup.basePath = "/v1";
    setup.paymentMethods = {"knet"};
    const PosPaymentDevice device = await(service.save(setup));
    await(service.charge(chargeOf(device, 1250)));
    ASSERT_EQ(bridge.requests.size(), 1u);
    EXPECT_EQ(bridge.requests[0].path, "/bridge/v2/payments");
}

// The payment devices page opens only for an employee who may change the settings; the service asks
// the same of whoever calls it, before anything is checked or stored.
TEST_F(PaymentDeviceServiceTest, OnlyAnEmployeeWithSettingsAccessSetsDevicesUp) {
    QString error;
    const QString pem = QString::fromLatin1(TestCertificates::make(&error).authorityPem);
    ASSERT_FALSE(pem.isEmpty()) << error.toStdString();
    const PosPaymentDevice kept = saveBridgeDevice();
    await(service.trustCertificateAuthority(kept.id, pem));
    struct Action {
        const char* what;
        std::function<QCoro::Task<>()> run;
    };
    const std::vector<Action> actions = {
        {"save",
         [&]() -> QCoro::Task<> {
             PaymentDeviceService::DeviceSetup setup;
             setup.name = "Second terminal";
             setup.host = "127.0.0.2";
             setup.port = 8443;
             setup.paymentMethods = {"knet"};
             co_await service.save(setup);
         }},
        {"remove", [&]() -> QCoro::Task<> { co_await service.remove(kept.id); }},
        {"trust an authority",
         [&]() -> QCoro::Task<> { co_await service.trustCertificateAuthority(kept.id, pem); }},
        {"forget the authority",
         [&]() -> QCoro::Task<> { co_await service.forgetCertificateAuthority(kept.id); }},
    };
    for (const tpos::testing::PermissionCase& c :
         tpos::testing::permissionCases(EmployeeFlag::accessSettings)) {
        if (c.allowed) continue; // each action's own tests run as a manager
        for (const Action& action : actions) {
            SCOPED_TRACE(std::string(c.who) + ": " + action.what);
            employee = c.employee;
            const auto refusal = failureOf(action.run());
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->code(), PaymentDeviceService::setupPermissionRequired);
            EXPECT_EQ(refusal->type(), AppExceptionType::forbidden);
            EXPECT_EQ(refusal->message(), QStringLiteral("هذا الموظف لا يملك صلاحية إعداد أجهزة الدفع."));
        }
        employee = tpos::testing::employeeWith("1", "manager", std::nullopt);
        const std::vector<PosPaymentDevice> listed = await(service.devices());
        ASSERT_EQ(listed.size(), 1u) << "nothing added or removed";
        EXPECT_EQ(listed.front().id, kept.id);
        EXPECT_EQ(listed.front().toJson(), kept.toJson());
        EXPECT_TRUE(await(service.certificateAuthority(kept.id))) << "the authority is still kept";
    }
    for (const tpos::testing::PermissionCase& c :
         tpos::testing::permissionCases(EmployeeFlag::accessSettings)) {
        if (!c.allowed) continue;
        SCOPED_TRACE(c.who);
        employee = c.employee;
        for (const Action& action : actions)
            EXPECT_FALSE(failureOf(action.run())) << action.what;
        await(service.trustCertificateAuthority(kept.id, pem));
        EXPECT_TRUE(await(service.certificateAuthority(kept.id)));
    }
}

TEST_F(PaymentDeviceServiceTest, SaveHandsMethodsOverAndReusesAddress) {
    await(store->put(PosPaymentDevice::collection, "old",
                     storedRecord("old", "Old", "10.0.0.1", 8443, Json::array({"knet", "card"}))));

    PaymentDeviceService::DeviceSetup setup;
    setup.name = " New ";
    setup.host = "  HTTPS://10.0.0.2:9999/v1  ";
    setup.port = 8443;
    setup.scheme = " HTTPS ";
    setup.paymentMethods = {"KNET", "visa"};
    setup.source = "lan_scan";
    const std::optional<AppException> twoPorts = failureOf(service.save(setup));
    ASSERT_TRUE(twoPorts.has_value()) << "a port typed with the host is never dropped";
    EXPECT_EQ(twoPorts->code(), QString::fromLatin1(LanAddress::portsDisagree));
    EXPECT_EQ(await(service.devices()).size(), 1u) << "nothing saved";
    setup.host = "  HTTPS://10.0.0.2:8443/v1  ";
    const PosPaymentDevice saved = await(service.save(setup));
    EXPECT_EQ(saved.host, "10.0.0.2");
    EXPECT_EQ(saved.name, "New");
    EXPECT_EQ(saved.scheme, "https");
    EXPECT_EQ(saved.paymentMethods, QSet<QString>{"knet"});
    EXPECT_EQ(saved.source, "lan_scan");
    EXPECT_FALSE(saved.id.isEmpty());

    const PosPaymentDevice old =
        PosPaymentDevice::fromJson(*await(store->get(PosPaymentDevice::collection, "old")));
    EXPECT_EQ(old.paymentMethods, QSet<QString>{"card"}) << "the other device gave knet up";

    // The same address saved again without an id updates the record instead of adding one.
    setup.id.reset();
    setup.host = "10.0.0.2";
    setup.name = "Renamed";
    const PosPaymentDevice again = await(service.save(setup));
    EXPECT_EQ(again.id, saved.id);
    EXPECT_EQ(await(service.devices()).size(), 2u);

    await(service.remove(saved.id));
    EXPECT_EQ(await(service.devices()).size(), 1u);
}

TEST_F(PaymentDeviceServiceTest, ChargeSendsTheRequestAndReadsApproval) {
    const PosPaymentDevice device = saveBridgeDevice();
    const PaymentDeviceTransactionResult result = await(service.charge(chargeOf(device, 1250)));
    EXPECT_EQ(result.status, PaymentDeviceTransactionStatus::approved);
    EXPECT_EQ(paymentDeviceTransactionStatusName(result.status), "approved");
    EXPECT_EQ(result.deviceId, device.id);
    EXPECT_EQ(result.transactionId, "tx-1");
    EXPECT_EQ(result.approvalCode, "A1B2C3");
    EXPECT_EQ(result.last4, "4242");
    EXPECT_EQ(result.provider, "test-acquirer");

    ASSERT_EQ(bridge.requests.size(), 1u);
    const FakePaymentBridge::Request& sent = bridge.requests[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/payments");
    EXPECT_EQ(sent.headers.value("authorization"), "Bearer secret-token");
    EXPECT_EQ(sent.headers.value("accept"), "application/json");
    EXPECT_EQ(sent.headers.value("content-type"), "application/json");
    const Json body = Json::parse(sent.body.toStdString());
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"idempotency_key", "reference", "amount_fils", "amount",
                                              "currency", "payment_method", "register_id", "pos_device_id"}));
    EXPECT_EQ(body["idempotency_key"], "cart-1:knet:1250");
    EXPECT_EQ(body["reference"], "cart-1:knet:1250");
    EXPECT_EQ(body["amount_fils"], 1250);
    EXPECT_EQ(body["amount"], "1.250");
    EXPECT_EQ(body["currency"], "KWD");
    EXPECT_EQ(body["payment_method"], "knet");
    EXPECT_EQ(body["register_id"], "reg-1");
    EXPECT_EQ(body["pos_device_id"], "7");
    EXPECT_EQ(bridge.charged, std::vector<std::int64_t>{1250});
}

TEST_F(PaymentDeviceServiceTest, RefusesBeforeSendingAnything) {
    PosPaymentDevice device = saveBridgeDevice();
    EXPECT_EQ(chargeFailure(chargeOf(device, 0)).code(), "invalid_amount");
    device.paymentMethods = {"card"};
    const PaymentDeviceException unlinked = chargeFailure(chargeOf(device, 100));
    EXPECT_EQ(unlinked.code(), "method_not_linked");
    EXPECT_EQ(unlinked.message(), "طريقة الدفع غير مربوطة بهذا الجهاز");
    EXPECT_FALSE(unlinked.uncertain());
    EXPECT_TRUE(bridge.requests.empty());
}

TEST_F(PaymentDeviceServiceTest, OutcomeTable) {
    using Reply = FakePaymentBridge::Reply;
    struct Case {
        const char* why;
        Reply reply;
        QString code; // empty: approved
        QString message;
        bool uncertain;
    };
    const QString uncertainText = "تعذر تأكيد نتيجة جهاز الدفع. تحقق من الجهاز قبل إعادة المحاولة.";
    const std::vector<Case> cases = {
        {"data object wins, capital word, three-digit last4",
         {200, R"({"status":"failed","data":{"status":"APPROVED","last4":"123","reference":" r-9 "}})"},
         "",
         "",
         false},
        {"pending is no outcome",
         {200, R"({"status":"pending"})"},
         "payment_result_uncertain",
         uncertainText,
         true},
        {"no status at all",
         {200, R"({"transaction_id":"x"})"},
         "payment_result_uncertain",
         uncertainText,
         true},
        {"body that is no JSON", {200, "<html>ok</html>"}, "payment_result_uncertain", uncertainText, true},
        {"approval nested a hundred thousand levels deep",
         {200,
          R"({"status":"approved","receipt":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"},
         "payment_result_uncertain",
         uncertainText,
         true},
        {"declined with the bridge's message",
         {200, R"({"result":"rejected","message":" Insufficient funds "})", 0, false, false},
         "payment_declined",
         "Insufficient funds",
         false},
        {"declined without message",
         {200, R"({"status":"declined"})", 0, false, false},
         "payment_declined",
         "رفض جهاز الدفع العملية",
         false},
        {"402 cancelled without message",
         {402, R"({"status":"cancelled"})", 0, false, false},
         "payment_cancelled",
         "تم إلغاء العملية من جهاز الدفع",
         false},
        {"500 without status word",
         {500, R"({"message":"boom"})", 0, false, false},
         "payment_result_uncertain",
         uncertainText,
         true},
        {"error status never approves",
         {503, R"({"status":"approved"})"},
         "payment_result_uncertain",
         uncertainText,
         true},
        {"connection dropped after charging",
         {200, "", 0, true, true},
         "payment_result_uncertain",
         uncertainText,
         true},
        {"no answer within the receive limit",
         {200, FakePaymentBridge::approvedBody("late"), 2000},
         "payment_result_uncertain",
         uncertainText,
         true},
    };
    const PosPaymentDevice device = saveBridgeDevice();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        bridge.chargeScript = {c.reply};
        const auto request = chargeOf(device, 500, QStringLiteral("key-%1").arg(++n));
        if (c.code.isEmpty()) {
            const PaymentDeviceTransactionResult result = await(service.charge(request));
            EXPECT_EQ(result.status, PaymentDeviceTransactionStatus::approved);
            EXPECT_FALSE(result.last4);
            EXPECT_EQ(result.transactionId, "r-9");
            continue;
        }
        const PaymentDeviceException error = chargeFailure(request);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.uncertain(), c.uncertain);
    }
}

// A bridge that echoes the device's token in its refusal: the text the payment dialog shows
// carries neither the token after "Bearer" nor the token alone.
TEST_F(PaymentDeviceServiceTest, ABridgeEchoingTheDeviceTokenNeverShowsIt) {
    PaymentDeviceService::DeviceSetup setup;
    setup.name = "Echoing terminal";
    setup.host = "127.0.0.1";
    setup.port = bridge.port();
    setup.scheme = "http";
    setup.apiToken = "devtok-4b1f9c2e";
    setup.paymentMethods = {"knet"};
    const PosPaymentDevice device = await(service.save(setup));
    bridge.chargeScript = {
        {200, R"({"status":"declined","message":"Authorization: Bearer devtok-4b1f9c2e refused"})"},
        {200, R"({"status":"cancelled","message":"key devtok-4b1f9c2e is not enrolled"})"}};
    const PaymentDeviceException declined = chargeFailure(chargeOf(device, 500, "key-a"));
    const PaymentDeviceException cancelled = chargeFailure(chargeOf(device, 500, "key-b"));
    EXPECT_EQ(declined.message(), "Authorization: Bearer [REDACTED] refused");
    EXPECT_EQ(cancelled.message(), "key [REDACTED] is not enrolled");
    EXPECT_FALSE(QString::fromUtf8(cancelled.what()).contains(QStringLiteral("devtok")));
}

TEST_F(PaymentDeviceServiceTest, RetryWithTheSameKeyChargesOnce) {
    const PosPaymentDevice device = saveBridgeDevice();
    bridge.chargeScript = {FakePaymentBridge::Reply{200, "", 0, /*drop*/ true, /*charges*/ true}};
    const auto request = chargeOf(device, 2000, "cart-9:knet:2000");
    EXPECT_TRUE(chargeFailure(request).uncertain());

    const PaymentDeviceTransactionResult retried = await(service.charge(request));
    EXPECT_EQ(retried.status, PaymentDeviceTransactionStatus::approved);
    EXPECT_EQ(bridge.charged, std::vector<std::int64_t>{2000}) << "the card is charged once";
    EXPECT_EQ(bridge.requests.size(), 2u) << "each charge is sent once, never resent by the client";
}

// Refused before a byte of the request left: the terminal cannot have charged the card.
TEST_F(PaymentDeviceServiceTest, NoBridgeListeningChargedNothing) {
    PosPaymentDevice device = saveBridgeDevice();
    device.port = bridge.port();
    bridge.close();
    const PaymentDeviceException failure = chargeFailure(chargeOf(device, 100));
    EXPECT_EQ(failure.code(), "payment_device_unreachable");
    EXPECT_FALSE(failure.uncertain());
}

TEST_F(PaymentDeviceServiceTest, ProbeReportsReachability) {
    const PosPaymentDevice device = saveBridgeDevice();
    PaymentDeviceProbeResult ok = await(service.probeDevice(device));
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.message, "تم الاتصال بوسيط جهاز الدفع بنجاح");
    EXPECT_EQ(bridge.requests.back().method, "GET");
    EXPECT_EQ(bridge.requests.back().path, "/v1/health");
    EXPECT_EQ(bridge.requests.back().headers.value("authorization"), "Bearer secret-token");

    bridge.healthReply = {404, "{}"};
    PaymentDeviceProbeResult notFound = await(service.probeDevice(device));
    EXPECT_FALSE(notFound.ok);
    EXPECT_EQ(notFound.message, "تعذر الاتصال بوسيط جهاز الدفع: HTTP 404");

    bridge.healthReply = {200, "{}", 4000};
    PaymentDeviceProbeResult slow = await(service.probeDevice(device));
    EXPECT_FALSE(slow.ok);
    EXPECT_TRUE(slow.message.startsWith("تعذر الاتصال بوسيط جهاز الدفع: ")) << slow.message.toStdString();

    bridge.close();
    PaymentDeviceProbeResult refused = await(service.probeDevice(device));
    EXPECT_FALSE(refused.ok);
    EXPECT_GT(refused.message.size(), QString("تعذر الاتصال بوسيط جهاز الدفع: ").size());
}

TEST_F(PaymentDeviceServiceTest, HttpsNeedsTheConfiguredAuthority) {
    if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
    QString error;
    const TestCertificates certificates = TestCertificates::make(&error);
    ASSERT_FALSE(certificates.authorityPem.isEmpty()) << error.toStdString();
    bridge.useTls(certificates.server, certificates.serverKey);

    // Stored in capitals: still TLS, never clear text.
    PosPaymentDevice device = saveBridgeDevice("https");
    Json record = device.toJson();
    record["scheme"] = "HTTPS";
    await(store->put(PosPaymentDevice::collection, device.id, record));
    device = *await(service.deviceForMethod("knet"));
    EXPECT_EQ(device.scheme, "https");

    EXPECT_FALSE(await(service.probeDevice(device)).ok);
    // The handshake failed before the request was written: nothing can have been charged.
    EXPECT_EQ(chargeFailure(chargeOf(device, 300)).code(), "payment_device_unreachable");
    EXPECT_TRUE(bridge.requests.empty()) << "nothing readable reached the bridge without trust";
    EXPECT_TRUE(bridge.charged.empty());

    await(service.trustCertificateAuthority(device.id, QString::fromLatin1(certificates.authorityPem)));
    EXPECT_TRUE(await(service.probeDevice(device)).ok);
    EXPECT_EQ(await(service.charge(chargeOf(device, 300))).status, PaymentDeviceTransactionStatus::approved);
    EXPECT_EQ(bridge.charged, std::vector<std::int64_t>{300});
    EXPECT_EQ(bridge.requests.back().headers.value("authorization"), "Bearer secret-token");
}

TEST_F(PaymentDeviceServiceTest, RejectsTextThatIsNoCertificate) {
    EXPECT_THROW(await(service.trustCertificateAuthority("d", "not a certificate")), AppException);
}

#include "core/errors/app_exception.h"
#include "core/offline/memory_offline_store.h"
#include "core/utils/json_read.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "features/register/models/pos_context_validation.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <gtest/gtest.h>

using namespace tpos;

// A fresh terminal (no device code yet) signed in to the demo store, with two registers (11, 12).
class PosProvisioningTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        api = signedInDemoClient();
        repository = std::make_shared<PosBootstrapRepository>(api, store, queue, clock,
                                                              [] { return QStringLiteral("uuid-1"); });
    }

    Json meta(const char* key) { return await(store->getMetadata(QString::fromLatin1(key))); }
    Json lastBody() { return Json::parse(backoffice->lastRequest().body.toStdString()); }
    void answerRegisters(const char* data) {
        backoffice->script("GET", QStringLiteral("/api/pos/registers"),
                           TestBackoffice::ok(BackofficeJson::parse(data)));
    }
    static PosRegister reg(const QString& id, std::optional<QString> code) {
        PosRegister r;
        r.id = id;
        r.code = std::move(code);
        return r;
    }

    std::shared_ptr<OfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<OfflineQueue> queue = std::make_shared<OfflineQueue>(store);
    std::shared_ptr<ManualClock> clock =
        std::make_shared<ManualClock>(UtcTime::parse(QStringLiteral("2026-12-14T10:00:00Z")).value());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<PosBootstrapRepository> repository;
};

TEST_F(PosProvisioningTest, RegisterListShapes) {
    struct Case {
        const char* why;
        const char* data;
        QStringList ids;
    };
    const Case cases[] = {
        {"under \"registers\"", R"({"registers":[{"id":11,"code":"R1"},{"id":12}]})", {"11", "12"}},
        {"one level deeper", R"({"data":{"items":[{"id":11,"code":"R1"},{"id":12}]}})", {"11", "12"}},
        {"an object with items", R"({"items":{"items":[{"id":12}]}})", {"12"}},
        {"no id and a \"null\" code is no register",
         R"({"items":[{"id":"","code":"null"},{"id":"","code":"R9"}]})",
         {""}},
        {"elements that are not objects are skipped", R"({"items":[7,"x",null,{"id":3}]})", {"3"}},
        {"no list at all", R"({"message":"ok"})", {}},
    };
    for (const Case& c : cases) {
        answerRegisters(c.data);
        QStringList ids;
        for (const PosRegister& r : await(repository->fetchRegisters()))
            ids << r.id;
        EXPECT_EQ(ids, c.ids) << c.why;
    }
    answerRegisters(R"({"registers":"11,12"})");
    EXPECT_THROW(await(repository->fetchRegisters()), JsonTypeError) << "a list key holding text";

    // The real route answers with a bare list (the client wraps it as "items").
    const std::vector<PosRegister> demo = await(repository->fetchRegisters());
    ASSERT_EQ(demo.size(), backoffice->state().registers.size());
    EXPECT_EQ(backoffice->lastRequest().header("X-Device-Code"), "pos-uuid-1")
        << "the persisted context goes out first, with a device code made on first use";
}

TEST_F(PosProvisioningTest, SelectionIsStoredAndSentEvenWithoutAnId) {
    await(repository->selectRegister(reg(QString(), QStringLiteral("R9"))));
    EXPECT_EQ(meta("pos_register_id"), "");
    EXPECT_EQ(meta("pos_register_code"), "R9");
    await(repository->fetchRegisters());
    EXPECT_FALSE(backoffice->lastRequest().hasHeader("X-Register-Id"));
    EXPECT_EQ(backoffice->lastRequest().header("X-Register-Code"), "R9");

    const AppException refused =
        failureOf(repository->selectRegister(reg(QString(), QStringLiteral(" null ")))).value();
    EXPECT_EQ(refused.type(), AppExceptionType::validation);
    EXPECT_EQ(refused.message(), QStringLiteral("لا يمكن اختيار سجل نقطة بيع بلا رقم أو كود."));
    EXPECT_EQ(meta("pos_register_code"), "R9") << "a refused register changes nothing";
}

TEST_F(PosProvisioningTest, DeviceLinkSendsTheRegisterAndKeepsOneDeviceCode) {
    const PosDevice device =
        await(repository->provisionDeviceForRegister(reg(QStringLiteral("12"), QStringLiteral("R2"))));
    Json body = lastBody();
    EXPECT_EQ(body["register_id"], 12) << "a numeric id goes out as a number";
    EXPECT_EQ(body["register_code"], "R2");
    EXPECT_EQ(body["device_code"], "pos-uuid-1");
    EXPECT_EQ(body["pos_mode"], "hybrid");
    EXPECT_FALSE(device.id.isEmpty());
    EXPECT_EQ(meta("pos_device_id"), Json(device.id));
    EXPECT_EQ(meta("pos_register_id"), "12");

    // A second link (another register, a non-numeric id) sends the same code and null as the id.
    await(repository->provisionDeviceForRegister(reg(QStringLiteral("main"), QStringLiteral("R1"))));
    body = lastBody();
    EXPECT_TRUE(body["register_id"].is_null());
    EXPECT_EQ(body["register_code"], "R1");
    EXPECT_EQ(body["device_code"], "pos-uuid-1");
}

TEST_F(PosProvisioningTest, DeviceRepliesWithoutIdOrCode) {
    await(store->setMetadata(QStringLiteral("pos_device_id"), Json("70")));
    backoffice->script("POST", QStringLiteral("/api/pos/devices/provision"),
                       TestBackoffice::ok(BackofficeJson::parse(R"({"device_code":"SRV-7"})")));
    const PosDevice coded =
        await(repository->provisionDeviceForRegister(reg(QStringLiteral("11"), std::nullopt)));
    EXPECT_EQ(coded.code, QStringLiteral("SRV-7"));
    EXPECT_EQ(meta("pos_device_code"), "SRV-7") << "the server may replace the terminal's own code";
    EXPECT_EQ(meta("pos_device_id"), "70") << "no id in the reply keeps the stored one";

    backoffice->script("POST", QStringLiteral("/api/pos/devices/provision"),
                       TestBackoffice::ok(BackofficeJson::parse(R"({"id":"","device_code":"  "})")));
    const AppException failure =
        failureOf(repository->provisionDeviceForRegister(reg(QStringLiteral("12"), std::nullopt))).value();
    EXPECT_EQ(failure.type(), AppExceptionType::invalidResponse);
    EXPECT_EQ(failure.message(), QStringLiteral("تعذر اعتماد الجهاز: الخادم لم يُرجع جهازًا صالحًا."));
    EXPECT_EQ(meta("pos_register_id"), "12") << "the register stays selected";
    EXPECT_EQ(meta("pos_device_code"), "SRV-7");

    backoffice->script("POST", QStringLiteral("/api/pos/devices/provision"),
                       TestBackoffice::fail(422, QStringLiteral("register_inactive"),
                                            QStringLiteral("Register is closed.")));
    const AppException server =
        failureOf(repository->provisionDeviceForRegister(reg(QStringLiteral("12"), std::nullopt))).value();
    EXPECT_EQ(server.code(), QStringLiteral("register_inactive"))
        << "server errors reach the screen unchanged";
    EXPECT_EQ(server.statusCode(), 422);
}

TEST_F(PosProvisioningTest, DefaultContextMakesALoadableRegisterContext) {
    const PosRegister created = await(repository->provisionDefaultContext());
    const Json registerBody = Json::parse(
        backoffice->requestsTo(QStringLiteral("/api/pos/registers/provision")).value(0).body.toStdString());
    EXPECT_EQ(registerBody["name_en"], "POS Register");
    EXPECT_EQ(registerBody["require_shift"], true);
    EXPECT_EQ(meta("pos_register_id"), Json(created.id));

    // What the set-up screen does next: load the context and check it.
    PosBootstrapController controller(repository, clock);
    await(controller.refresh());
    ASSERT_TRUE(controller.current()) << controller.state().errorMessage().toStdString();
    EXPECT_EQ(controller.current()->posRegister.id, created.id);
    EXPECT_TRUE(contextValidation(*controller.current()).isValid());
}

TEST_F(PosProvisioningTest, DefaultRegisterReplyWithoutIdOrCodeSelectsNothing) {
    backoffice->script("POST", QStringLiteral("/api/pos/registers/provision"),
                       TestBackoffice::ok(BackofficeJson::parse(R"({"id":null,"code":"null"})")));
    const AppException failure = failureOf(repository->provisionDefaultContext()).value();
    EXPECT_EQ(failure.type(), AppExceptionType::invalidResponse);
    EXPECT_EQ(failure.message(), QStringLiteral("تعذر إنشاء سياق نقطة البيع: الخادم لم يُرجع سجلًا صالحًا."));
    EXPECT_TRUE(meta("pos_register_id").is_null());
    EXPECT_TRUE(backoffice->requestsTo(QStringLiteral("/api/pos/devices/provision")).isEmpty());
}

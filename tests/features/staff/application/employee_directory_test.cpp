#include "core/offline/memory_offline_store.h"
#include "features/staff/application/employee_controller.h"
#include "features/staff/data/employee_local_repository.h"
#include "features/staff/data/employee_pin_attempt_repository.h"
#include "features/staff/data/employee_remote_repository.h"
#include "features/staff/data/pin_hash.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
QStringList idsOf(const std::vector<Employee>& employees) {
    QStringList ids;
    for (const Employee& employee : employees)
        ids << employee.id;
    return ids;
}

QString failureText(QCoro::Task<Employee>&& task) {
    try {
        await(std::move(task));
    } catch (const AppException& error) {
        return error.message();
    }
    return QStringLiteral("<saved>");
}

const QString password = QString::fromLatin1(TestBackoffice::demoPassword);
} // namespace

class EmployeeDirectoryTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        api = signedInDemoClient();
        remote = std::make_shared<EmployeeRemoteRepository>(api, attempts, cache);
        controller = std::make_unique<EmployeeController>(remote, cache);
    }

    std::shared_ptr<OfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<EmployeeLocalRepository> cache = std::make_shared<EmployeeLocalRepository>(store);
    std::shared_ptr<EmployeePinAttemptRepository> attempts =
        std::make_shared<EmployeePinAttemptRepository>(store, std::make_shared<ManualClock>());
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<EmployeeRemoteRepository> remote;
    std::unique_ptr<EmployeeController> controller;
};

TEST_F(EmployeeDirectoryTest, StaffListsComeInSeveralShapes) {
    struct Case {
        const char* body;
        QStringList ids;
        const char* why;
    };
    const Case cases[] = {
        {R"({"success":true,"data":{"items":[]}})", {}, "an empty list under items: no employees"},
        {R"({"success":true,"data":{"staff":[{"id":1,"name":"A"},{"id":2,"name":" "},7]}})",
         {QStringLiteral("1")},
         "the list under staff; nameless and non-object entries dropped"},
        {R"({"data":{"data":{"employees":[{"id":3,"name":"C"}]}}})", {QStringLiteral("3")}, "nested lists"},
        {R"({"data":[{"id":4,"name":"D"},{"name":"no id"}]})",
         {QStringLiteral("4")},
         "a list as data; no id dropped"},
    };
    for (const auto& c : cases) {
        BackofficeReply reply;
        reply.body = c.body;
        backoffice->script("GET", QStringLiteral("/api/pos/staff"), reply);
        EXPECT_EQ(idsOf(await(remote->all())), c.ids) << c.why;
    }
    for (const char* body : {R"({"success":false,"message":"ممنوع"})", R"([{"id":4,"name":"D"}])", "oops"}) {
        BackofficeReply refused;
        refused.body = body;
        backoffice->script("GET", QStringLiteral("/api/pos/staff"), refused);
        EXPECT_THROW(await(remote->all()), AppException)
            << body << ": refused, or a reply that is not an envelope";
    }
}

TEST_F(EmployeeDirectoryTest, NewEmployeesAreCheckedBeforeAnythingIsSent) {
    Employee fresh;
    fresh.name = QStringLiteral("نورة");
    fresh.phone = QStringLiteral("+96550007777");
    struct Case {
        QString pin;
        QString accountPassword;
        std::optional<QString> phone;
        const char* message;
    };
    const Case cases[] = {
        {QStringLiteral("1234"), QStringLiteral(" "), fresh.phone, "كلمة سر الحساب مطلوبة لإضافة موظف جديد."},
        {QStringLiteral("12a4"), password, fresh.phone, "رمز PIN للموظف الجديد يجب أن يتكون من 4 أرقام."},
        {QStringLiteral("123"), password, fresh.phone, "رمز PIN للموظف الجديد يجب أن يتكون من 4 أرقام."},
        {QStringLiteral("١٢٣٤"), password, fresh.phone, "رمز PIN للموظف الجديد يجب أن يتكون من 4 أرقام."},
        {QStringLiteral("1234"), password, QStringLiteral(" "), "رقم هاتف الموظف مطلوب عند إنشاء حساب جديد."},
    };
    backoffice->clearRequests();
    for (const auto& c : cases) {
        Employee employee = fresh;
        employee.pinHash = c.pin;
        employee.phone = c.phone;
        EXPECT_EQ(failureText(remote->save(employee, c.accountPassword)), QString::fromUtf8(c.message))
            << c.pin.toStdString();
    }
    EXPECT_TRUE(backoffice->requests().isEmpty());

    Employee employee = fresh;
    employee.pinHash = QStringLiteral("2468");
    const Employee saved = await(remote->save(employee, password));
    EXPECT_FALSE(saved.id.isEmpty());
    ASSERT_TRUE(saved.hasHashedPin());
    EXPECT_TRUE(PinHash::verify(QStringLiteral("2468"), *saved.pinHash))
        << "the terminal hashes the new PIN itself";
    const Json sent = Json::parse(backoffice->lastRequest().body.toStdString());
    EXPECT_EQ(sent["pin"], "2468");
    EXPECT_EQ(sent["role_code"], "cashier");
}

TEST_F(EmployeeDirectoryTest, AnInvalidNewPinOfAnExistingEmployeeStillSavesTheOtherChanges) {
    Employee cashier = Employee::fromJson(backoffice->state().staff[1]);
    cashier.name = QStringLiteral("أحمد الجديد");
    cashier.pinHash = QStringLiteral("12");
    EXPECT_EQ(failureText(remote->save(cashier, password)),
              QStringLiteral("رمز PIN يجب أن يتكون من 4 أرقام."));
    EXPECT_EQ(backoffice->state().staff[1]["name"], "أحمد الجديد");

    cashier.pinHash = QStringLiteral("9876");
    const Employee saved = await(remote->save(cashier, password));
    EXPECT_TRUE(PinHash::verify(QStringLiteral("9876"), *saved.pinHash));
    EXPECT_EQ(backoffice->lastRequest().rawPath, QByteArray("/api/pos/staff/52/reset-pin"));
}

TEST_F(EmployeeDirectoryTest, LiveConnectionCheck) {
    EXPECT_NO_THROW(await(remote->requireLiveServerConnection()));
    auto unreachable =
        std::make_shared<EmployeeRemoteRepository>(makeClient(closedPortUrl()), attempts, cache);
    try {
        await(unreachable->requireLiveServerConnection());
        ADD_FAILURE() << "no server";
    } catch (const AppException& error) {
        EXPECT_EQ(error.type(), AppExceptionType::offline);
        EXPECT_EQ(error.message(), QStringLiteral("إضافة الموظف تعمل فقط عند الاتصال المباشر بالسيرفر."));
    }
    backoffice->script("GET", QStringLiteral("/api/pos/staff"),
                       TestBackoffice::fail(403, QStringLiteral("forbidden"), QStringLiteral("غير مسموح")));
    try {
        await(remote->requireLiveServerConnection());
        ADD_FAILURE() << "refused";
    } catch (const AppException& error) {
        EXPECT_EQ(error.type(), AppExceptionType::validation);
        EXPECT_EQ(error.statusCode(), 403);
        EXPECT_EQ(error.message(), QStringLiteral("غير مسموح"));
    }
}

TEST_F(EmployeeDirectoryTest, CacheListsOnlyEmployeesThatCanSignInOffline) {
    Employee activeWithHash = Employee::fromJson(Json::parse(R"({"id":1,"name":"A","pin_hash":"$2a$10$x"})"));
    Employee activeWithout = Employee::fromJson(Json::parse(R"({"id":2,"name":"B"})"));
    Employee inactiveWithout = Employee::fromJson(Json::parse(R"({"id":3,"name":"C","status":"inactive"})"));
    for (const Employee& employee : {activeWithHash, activeWithout, inactiveWithout})
        await(cache->save(employee));
    EXPECT_EQ(idsOf(await(cache->all())), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_TRUE(await(cache->find(QStringLiteral("2"))).has_value()) << "find returns either";
}

TEST_F(EmployeeDirectoryTest, ServerListWithoutHashesKeepsTheCachedOnes) {
    const QString cachedHash = PinHash::bcrypt(QStringLiteral("1234"));
    Employee cashier = Employee::fromJson(backoffice->state().staff[1]);
    cashier.pinHash = cachedHash;
    await(cache->save(cashier));
    await(cache->save(Employee::fromJson(Json::parse(R"({"id":99,"name":"Gone","pin_hash":"$2a$10$y"})"))));

    await(controller->refreshFromServer());
    ASSERT_TRUE(controller->state().value());
    const std::vector<Employee> listed = *controller->state().value();
    EXPECT_EQ(idsOf(listed), (QStringList{QStringLiteral("52"), QStringLiteral("51")})) << "sorted by name";
    EXPECT_EQ(await(cache->find(QStringLiteral("52")))->pinHash, cachedHash);
    EXPECT_FALSE(await(cache->find(QStringLiteral("99")))) << "employees the server dropped leave the cache";

    // The server goes away: the cached list is shown.
    backoffice->script("GET", QStringLiteral("/api/pos/staff"), BackofficeReply{0, {}, {}, 0, true}, -1);
    await(controller->refreshFromServer());
    EXPECT_FALSE(controller->state().hasError());
    EXPECT_EQ(idsOf(*controller->state().value()), QStringList{QStringLiteral("52")})
        << "only those with a PIN hash";
}

TEST_F(EmployeeDirectoryTest, FailedSaveAndDeleteKeepTheList) {
    await(controller->refreshFromServer());
    const QStringList before = idsOf(*controller->state().value());
    Employee cashier = Employee::fromJson(backoffice->state().staff[1]);
    EXPECT_THROW(await(controller->saveEmployee(cashier, QStringLiteral("wrong password"))), AppException);
    EXPECT_EQ(idsOf(*controller->state().value()), before);
    EXPECT_FALSE(controller->state().isLoading());

    EXPECT_THROW(await(controller->deleteEmployee(QStringLiteral("abc"), password)), AppException);
    EXPECT_EQ(idsOf(*controller->state().value()), before);

    await(controller->deleteEmployee(QStringLiteral("51"), password));
    EXPECT_EQ(idsOf(*controller->state().value()), QStringList{QStringLiteral("52")});
    EXPECT_EQ(backoffice->state().staff.size(), 1u);
}

TEST_F(EmployeeDirectoryTest, DeletingNeedsTheManagementAccountPassword) {
    await(controller->refreshFromServer());
    const QStringList before = idsOf(*controller->state().value());
    const auto refusal = [this](const QString& accountPassword) -> std::optional<int> {
        try {
            await(controller->deleteEmployee(QStringLiteral("51"), accountPassword));
        } catch (const AppException& error) {
            return error.statusCode().value_or(0);
        }
        return std::nullopt;
    };
    EXPECT_EQ(refusal(QStringLiteral("  ")), 0) << "refused before anything is sent";
    EXPECT_TRUE(backoffice->requestsTo(QStringLiteral("/api/pos/staff/51")).isEmpty());
    EXPECT_EQ(refusal(QStringLiteral("Wrong-1")), 403) << "the server refuses a wrong password";
    EXPECT_EQ(idsOf(*controller->state().value()), before);
    EXPECT_EQ(backoffice->state().staff.size(), 2u);

    EXPECT_EQ(refusal(QStringLiteral(" ") + password + QStringLiteral(" ")), std::nullopt);
    EXPECT_EQ(backoffice->state().staff.size(), 1u);
    const QByteArray sent = backoffice->requestsTo(QStringLiteral("/api/pos/staff/51")).last().body;
    EXPECT_EQ(Json::parse(sent.toStdString())["account_password"], password.toStdString()) << "sent trimmed";
}

#include "core/localization/translation_table.h"
#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_queue.h"
#include "features/cart/application/cart_controller.h"
#include "features/invoices/application/sale_checkout.h"
#include "features/invoices/data/pos_invoice_local_repository.h"
#include "features/shift/application/shift_messages.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/staff/application/employee_session_controller.h"
#include "features/staff/models/employee.h"
#include "features/sync/data/sync_service.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"
#include "support/failing_offline_store.h"
#include "support/sync_fixture.h"
#include "support/terminal_fixture.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
const QString localId = QStringLiteral("0f8c2a7e-3b1d-4e5f-9a6b-7c8d9e0f1a2b");
const UtcTime shiftNow = UtcTime::parse(QStringLiteral("2026-12-14T08:00:00Z")).value();
} // namespace

// The demo store's main register (11) with its cashier (52) signed in.
class ShiftStatusControllerTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        api = signedInDemoClient();
        context.posRegister.id = QStringLiteral("11");
        cashier.id = QStringLiteral("52");
        cashier.name = QStringLiteral(" أحمد ");
        // The demo cashier sells, opens and closes the shift.
        for (EmployeeFlag flag : {EmployeeFlag::sell, EmployeeFlag::openShift, EmployeeFlag::closeShift})
            cashier.permissions[static_cast<std::size_t>(flag)] = true;
        controller = makeController(api);
    }

    std::unique_ptr<ShiftStatusController> makeController(std::shared_ptr<ApiClient> client) {
        ShiftStatusController::Context reads;
        reads.registerContext = [this] { return std::optional<PosBootstrap>(context); };
        reads.activeEmployee = [this] { return employee; };
        reads.languageCode = [this] { return language; };
        return std::make_unique<ShiftStatusController>(client, store, queue, reads, clock,
                                                       [] { return localId; });
    }

    std::unique_ptr<ShiftStatusController> offlineController() {
        return makeController(std::shared_ptr<ApiClient>(makeClient(closedPortUrl())));
    }

    // An open shift the server knows under `id`.
    void openOnServer(long long id) {
        BackofficeJson shift = BackofficeJson::object();
        shift["id"] = id;
        shift["register_id"] = 11;
        shift["status"] = "open";
        backoffice->state().shifts.push_back(shift);
        ShiftState open;
        open.shiftId = QString::number(id);
        open.openedAt = shiftNow;
        open.openingCashFils = 5000;
        await(store->put(QStringLiteral("shift"), QStringLiteral("current"), open.toJson()));
        await(controller->restore());
    }

    std::vector<OfflineQueueEntry> queued() { return await(queue->all()); }
    std::optional<Json> history(const QString& id) {
        return await(store->get(QStringLiteral("shift_history"), id));
    }

    std::shared_ptr<OfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<OfflineQueue> queue = std::make_shared<OfflineQueue>(store);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(shiftNow);
    std::shared_ptr<ApiClient> api;
    PosBootstrap context;
    Employee cashier;
    std::optional<Employee> employee = std::nullopt;
    QString language = QStringLiteral("ar");
    std::unique_ptr<ShiftStatusController> controller;
};

TEST_F(ShiftStatusControllerTest, OpeningOnlineTakesTheServersId) {
    employee = cashier;
    const ShiftOperationResult result = await(controller->openShift(-250));
    EXPECT_FALSE(result.offline);
    EXPECT_EQ(result.message, QStringLiteral("تم فتح الوردية بنجاح."));

    const ShiftState& shift = controller->state();
    ASSERT_TRUE(shift.isOpen());
    EXPECT_EQ(shift.shiftId, QString::number(backoffice->state().shifts[0]["id"].get<long long>()));
    EXPECT_EQ(shift.openingCashFils, 0) << "a negative float opens with 0";
    EXPECT_FALSE(shift.syncPending);
    EXPECT_EQ(shift.openedByEmployeeName, QStringLiteral("أحمد"));
    EXPECT_EQ(
        ShiftState::fromJson(await(store->get(QStringLiteral("shift"), QStringLiteral("current"))).value()),
        shift);
    EXPECT_TRUE(history(*shift.shiftId));
    EXPECT_TRUE(queued().empty());

    const BackofficeRequest sent = backoffice->lastRequest();
    EXPECT_EQ(sent.rawPath, "/api/pos/registers/11/open-shift");
    const Json body = Json::parse(sent.body.toStdString());
    EXPECT_EQ(body["employee_id"], "52");
    EXPECT_EQ(body["local_offline_uuid"], toStdString(localId));
    EXPECT_EQ(body["opening_cash_fils"], 0);
}

TEST_F(ShiftStatusControllerTest, TheOpeningReplyMayNestTheShiftId) {
    employee = cashier;
    struct Case {
        const char* data;
        std::optional<QString> id; // none: the opening fails as incomplete
        const char* why;
    };
    const Case cases[] = {
        {R"({"id":"","shift":{"id":42}})", QStringLiteral("42"), "an empty id gives way to the nested shift"},
        {R"({"data":{"id":7}})", QStringLiteral("7"), "the id under data"},
        {R"({"id":""})", std::nullopt, "no id anywhere"},
        {R"({"shift":{"id":null}})", std::nullopt, "a null id"},
    };
    for (const Case& c : cases) {
        await(store->clearAll());
        await(controller->restore());
        backoffice->script("POST", QStringLiteral("/api/pos/registers/11/open-shift"),
                           TestBackoffice::ok(BackofficeJson::parse(c.data)));
        const auto error = failureOf(controller->openShift(1000));
        if (c.id) {
            EXPECT_FALSE(error) << c.why;
            EXPECT_EQ(controller->state().shiftId, c.id) << c.why;
        } else {
            ASSERT_TRUE(error) << c.why;
            EXPECT_EQ(error->code(), "shift_open_response_incomplete");
            EXPECT_FALSE(controller->state().isOpen()) << c.why;
            EXPECT_TRUE(queued().empty()) << "an answer that is not a lost connection queues nothing";
        }
    }
}

TEST_F(ShiftStatusControllerTest, OpeningFallsBackToALocalShiftOnlyWhenTheServerCannotAnswer) {
    employee = cashier;
    struct Case {
        std::function<std::unique_ptr<ShiftStatusController>()> make;
        const char* why;
    };
    const Case cases[] = {
        {[this] { return offlineController(); }, "nothing listens"},
        {[this] {
             backoffice->script(
                 "POST", QStringLiteral("/api/pos/registers/11/open-shift"),
                 TestBackoffice::fail(503, QStringLiteral("down"), QStringLiteral("Maintenance")));
             return makeController(api);
         },
         "a server error"},
        {[this] {
             BackofficeReply slow;
             slow.status = 0;
             slow.delayMs = 1500;
             backoffice->script("POST", QStringLiteral("/api/pos/registers/11/open-shift"), slow);
             return makeController(std::shared_ptr<ApiClient>(
                 makeClient(backoffice->baseUrl(), std::chrono::milliseconds(200))));
         },
         "a time-out"},
    };
    for (const Case& c : cases) {
        await(store->clearAll());
        await(queue->reload());
        auto shifts = c.make();
        const ShiftOperationResult result = await(shifts->openShift(750));
        EXPECT_TRUE(result.offline) << c.why;
        EXPECT_EQ(result.message, localizedShiftMessage(QStringLiteral("shift_opened_offline"), true));
        const ShiftState& shift = shifts->state();
        EXPECT_EQ(shift.shiftId, localId) << c.why;
        EXPECT_TRUE(shift.syncPending);
        EXPECT_TRUE(history(localId)) << c.why;
        const auto entries = queued();
        ASSERT_EQ(entries.size(), 1u) << c.why;
        EXPECT_EQ(entries[0].idempotencyKey, QStringLiteral("pos_shift:open:") + localId);
        const Json expected = Json::parse(R"({"local_offline_uuid":"0f8c2a7e-3b1d-4e5f-9a6b-7c8d9e0f1a2b",
            "register_id":11,"opening_cash_fils":750,"opening_cash":0.75,"employee_id":"52","cashier_id":"52",
            "opened_at":"2026-12-14T08:00:00.000Z"})");
        EXPECT_EQ(entries[0].payload, expected) << c.why;
    }
}

TEST_F(ShiftStatusControllerTest, RefusalsAndMissingContextOpenNothing) {
    employee = cashier;
    backoffice->script(
        "POST", QStringLiteral("/api/pos/registers/11/open-shift"),
        TestBackoffice::fail(422, QStringLiteral("validation_failed"), QStringLiteral("مرفوض")));
    auto refused = failureOf(controller->openShift(100));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message(), QStringLiteral("مرفوض"));
    EXPECT_FALSE(controller->state().isOpen());
    EXPECT_TRUE(queued().empty());
    EXPECT_FALSE(await(store->get(QStringLiteral("shift"), QStringLiteral("current"))));

    struct Case {
        std::function<void()> arrange;
        const char* code;
        const char* why;
    };
    const Case cases[] = {
        {[this] { employee.reset(); }, "shift_opening_employee_required", "nobody signed in"},
        {[this] {
             employee = cashier;
             employee->id = QStringLiteral("  ");
         },
         "shift_opening_employee_required", "an id of spaces"},
        {[this] { context.posRegister.id = QStringLiteral(" "); }, "shift_register_required",
         "no register, checked before the employee"},
    };
    backoffice->clearRequests();
    for (const Case& c : cases) {
        c.arrange();
        const auto error = failureOf(controller->openShift(100));
        ASSERT_TRUE(error) << c.why;
        EXPECT_EQ(error->code(), c.code) << c.why;
        EXPECT_EQ(error->type(), AppExceptionType::validation);
    }
    EXPECT_TRUE(backoffice->requests().isEmpty()) << "guards fail before anything is sent";

    context.posRegister.id = QStringLiteral("11");
    employee = cashier;
    await(controller->openShift(100));
    language = QStringLiteral("en");
    const auto again = failureOf(controller->openShift(100));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->message(), QStringLiteral("A shift is already open on this register."));
}

// The shift page lets an employee open a shift with can_open_shift and close it with
// can_close_shift, or do either as an admin or a manager; the controller asks the same of whoever
// calls it, in the page's words, before anything is sent or stored.
TEST_F(ShiftStatusControllerTest, OpeningAndClosingNeedTheShiftPagesPermission) {
    const auto holding = [this](const char* role, std::optional<EmployeeFlag> flag) {
        Employee who = cashier;
        who.role = QString::fromLatin1(role);
        who.permissions.fill(false);
        who.permissions[static_cast<std::size_t>(EmployeeFlag::sell)] = true;
        if (flag) who.permissions[static_cast<std::size_t>(*flag)] = true;
        return who;
    };
    struct Case {
        const char* who;
        Employee employee;
        bool opens;
        bool closes;
    };
    const Case cases[] = {
        {"a cashier who only sells", holding("cashier", std::nullopt), false, false},
        {"a cashier who may open", holding("cashier", EmployeeFlag::openShift), true, false},
        {"a cashier who may close", holding("cashier", EmployeeFlag::closeShift), false, true},
        {"an admin by role", holding("admin", std::nullopt), true, true},
        {"a manager by role", holding("manager", std::nullopt), true, true},
    };
    language = QStringLiteral("en");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        await(store->clearAll());
        await(controller->restore());
        backoffice->clearRequests();
        employee = c.employee;
        const auto opening = failureOf(controller->openShift(1000));
        if (c.opens) {
            EXPECT_FALSE(opening);
        } else {
            ASSERT_TRUE(opening);
            EXPECT_EQ(opening->code(), "shift_open_permission_required");
            EXPECT_EQ(opening->type(), AppExceptionType::forbidden);
            EXPECT_EQ(opening->message(), TranslationTable::screenText("gateCannotOpenShift", "en"));
            EXPECT_FALSE(controller->state().isOpen());
            EXPECT_TRUE(backoffice->requests().isEmpty());
            EXPECT_TRUE(queued().empty());
        }

        employee = cashier;
        if (!controller->state().isOpen()) await(controller->openShift(1000));
        backoffice->clearRequests();
        employee = c.employee;
        const auto closing = failureOf(controller->closeShift(1000, QString()));
        if (c.closes) {
            EXPECT_FALSE(closing);
            continue;
        }
        ASSERT_TRUE(closing);
        EXPECT_EQ(closing->code(), "shift_close_permission_required");
        EXPECT_EQ(closing->type(), AppExceptionType::forbidden);
        EXPECT_EQ(closing->message(), TranslationTable::screenText("gateCannotCloseShift", "en"));
        EXPECT_TRUE(controller->state().isOpen());
        EXPECT_TRUE(backoffice->requests().isEmpty());
        employee = cashier;
        await(controller->closeShift(1000, QString()));
    }
    language = QStringLiteral("ar");
    employee = holding("cashier", std::nullopt);
    await(store->clearAll());
    await(controller->restore());
    EXPECT_EQ(failureOf(controller->openShift(1000))->message(),
              TranslationTable::screenText("gateCannotOpenShift", "ar"));
}

TEST_F(ShiftStatusControllerTest, ClosingOnlineSendsTheNotesAsTypedAndStoresThemTrimmed) {
    employee = cashier;
    openOnServer(17);
    const ShiftOperationResult result = await(controller->closeShift(-5, QStringLiteral("   ")));
    EXPECT_FALSE(result.offline);
    EXPECT_EQ(result.message, QStringLiteral("تم إغلاق الوردية بنجاح."));
    EXPECT_TRUE(controller->state().isEmpty());
    EXPECT_TRUE(
        ShiftState::fromJson(await(store->get(QStringLiteral("shift"), QStringLiteral("current"))).value())
            .isEmpty());

    const Json body = Json::parse(backoffice->lastRequest().body.toStdString());
    EXPECT_EQ(backoffice->lastRequest().rawPath, "/api/pos/shifts/17/close");
    EXPECT_EQ(body["notes"], "   ");
    EXPECT_EQ(body["closing_cash_fils"], 0) << "a negative count closes with 0";
    const ShiftState closed = ShiftState::fromJson(history(QStringLiteral("17")).value());
    EXPECT_EQ(closed.closingNotes, std::nullopt);
    EXPECT_EQ(closed.closedAt, shiftNow);
    EXPECT_EQ(closed.closedByEmployeeId, QStringLiteral("52"));
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(backoffice->state().shifts[0]["status"], "closed");
}

TEST_F(ShiftStatusControllerTest, ClosingFallsBackLocallyOnlyOnTransientFailures) {
    employee = cashier;
    struct Case {
        int status; // 0: nothing listens
        bool closesLocally;
        const char* why;
    };
    const Case cases[] = {
        {0, true, "no connection"},
        {502, true, "a server error"},
        {403, false, "a refusal is shown, not reported as closed offline"},
        {422, false, "a validation answer likewise"},
    };
    for (const Case& c : cases) {
        await(store->clearAll());
        await(queue->reload());
        backoffice->state().shifts = BackofficeJson::array();
        openOnServer(17);
        std::unique_ptr<ShiftStatusController> shifts;
        if (c.status == 0) {
            shifts = offlineController();
        } else {
            backoffice->script("POST", QStringLiteral("/api/pos/shifts/17/close"),
                               TestBackoffice::fail(c.status, QStringLiteral("no"), QStringLiteral("ممنوع")));
            shifts = makeController(api);
        }
        await(shifts->restore());
        const auto error = failureOf(shifts->closeShift(9000, QStringLiteral(" cash ok ")));
        if (!c.closesLocally) {
            ASSERT_TRUE(error) << c.why;
            EXPECT_EQ(error->statusCode(), c.status);
            EXPECT_TRUE(shifts->state().isOpen()) << c.why;
            EXPECT_TRUE(queued().empty()) << c.why;
            EXPECT_FALSE(history(QStringLiteral("17"))) << c.why;
            continue;
        }
        EXPECT_FALSE(error) << c.why;
        EXPECT_TRUE(shifts->state().isEmpty()) << c.why;
        EXPECT_TRUE(ShiftState::fromJson(history(QStringLiteral("17")).value()).syncPending) << c.why;
        const auto entries = queued();
        ASSERT_EQ(entries.size(), 1u) << c.why;
        const Json expected = Json::parse(R"({"local_offline_uuid":"17","shift_id":17,"shift_uuid":null,
            "employee_id":"52","cashier_id":"52","closing_cash_fils":9000,"closing_cash":9.0,
            "closed_at":"2026-12-14T08:00:00.000Z","notes":"cash ok"})");
        EXPECT_EQ(entries[0].payload, expected) << c.why;
        EXPECT_EQ(entries[0].operation, "close");
    }
}

// The back-office answers 422 "shift_not_open" for a shift it has closed already (another terminal,
// the back-office itself): the close completes here without a queue entry and says so, so the page
// can move on instead of refusing every later try.
TEST_F(ShiftStatusControllerTest, AShiftTheServerClosedAlreadyClosesHereTooAndSaysSo) {
    employee = cashier;
    openOnServer(17);
    backoffice->state().shifts[0]["status"] = "closed";
    language = QStringLiteral("en");
    const ShiftOperationResult result = await(controller->closeShift(4000, QStringLiteral("late")));
    EXPECT_FALSE(result.offline);
    EXPECT_EQ(
        result.message,
        QStringLiteral("This shift was already closed on the server; it is now closed on this device too."));
    EXPECT_TRUE(controller->state().isEmpty());
    const ShiftState closed = ShiftState::fromJson(history(QStringLiteral("17")).value());
    EXPECT_EQ(closed.closedAt, shiftNow);
    EXPECT_EQ(closed.closingCashFils, 4000);
    EXPECT_FALSE(closed.syncPending);
    EXPECT_TRUE(queued().empty()) << "nothing left to send";

    // The same code with a status that is no answer about the shift's state (403) is a refusal.
    openOnServer(18);
    backoffice->script(
        "POST", QStringLiteral("/api/pos/shifts/18/close"),
        TestBackoffice::fail(403, QStringLiteral("shift_not_open"), QStringLiteral("غير موجودة")));
    const auto error = failureOf(controller->closeShift(0, QString()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("غير موجودة"));
    EXPECT_TRUE(controller->state().isOpen());
}

TEST_F(ShiftStatusControllerTest, AShiftOpenedOfflineIsClosedThroughTheQueueOnly) {
    employee = cashier;
    auto shifts = offlineController();
    await(shifts->openShift(1000));
    backoffice->clearRequests();
    await(controller->restore());
    const ShiftOperationResult result = await(controller->closeShift(0, QString()));
    EXPECT_TRUE(result.offline);
    EXPECT_TRUE(backoffice->requests().isEmpty()) << "a local id is never sent to the server";
    const auto entries = queued();
    ASSERT_EQ(entries.size(), 2u);
    const OfflineQueueEntry& close = entries[0].operation == QLatin1String("close") ? entries[0] : entries[1];
    EXPECT_EQ(close.payload["shift_id"], nullptr);
    EXPECT_EQ(close.payload["shift_uuid"], toStdString(localId));
    EXPECT_EQ(close.payload["notes"], nullptr);

    const auto error = failureOf(controller->closeShift(0, QString()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), "shift_not_open");
}

TEST_F(ShiftStatusControllerTest, HistoryListsNewestOpeningFirst) {
    const char* records[] = {
        R"({"shift_id":"1","opened_at":"2026-12-01T08:00:00Z"})",
        R"({"shift_id":"2"})",
        R"({"shift_id":"3","opened_at":"2026-12-03T08:00:00+03:00"})",
    };
    for (const char* record : records) {
        const Json json = Json::parse(record);
        await(store->put(QStringLiteral("shift_history"), toQString(json["shift_id"].get<std::string>()),
                         json));
    }
    QStringList order;
    for (const ShiftState& shift : await(controller->history()))
        order << shift.shiftId.value_or(QString());
    EXPECT_EQ(order, (QStringList{"3", "1", "2"})) << "a shift without an opening time comes last";

    await(controller->restore());
    EXPECT_TRUE(controller->state().isEmpty()) << "nothing stored: no shift";
}

TEST(ShiftStateTest, StoredRecordsAreReadLeniently) {
    const ShiftState read =
        ShiftState::fromJson(Json::parse(R"({"shift_id":17,"opened_at":"2026-12-14T11:00:00+03:00",
        "closed_at":12,"opening_cash_fils":"750","closing_cash_fils":12.9,"sync_pending":" Yes ",
        "closing_notes":null})"));
    EXPECT_EQ(read.shiftId, QStringLiteral("17")) << "a number id as its text";
    EXPECT_EQ(read.openedAt, shiftNow) << "any zone, read as the same instant";
    EXPECT_EQ(read.closedAt, std::nullopt) << "a time must be a text";
    EXPECT_EQ(read.openingCashFils, 750);
    EXPECT_EQ(read.closingCashFils, 12) << "a real is truncated";
    EXPECT_TRUE(read.syncPending);
    EXPECT_TRUE(read.isOpen());
    EXPECT_EQ(ShiftState::fromJson(read.toJson()), read);
    EXPECT_EQ(
        ShiftState::fromJson(Json::parse(R"({"opening_cash_fils":"x","sync_pending":2})")).openingCashFils,
        0);

    ShiftState open;
    open.shiftId = QStringLiteral("1");
    ShiftState closed = open;
    closed.closedAt = shiftNow;
    struct Case {
        bool requireShift;
        ShiftState shift;
        bool canSell;
    };
    for (const Case& c : {Case{true, open, true}, Case{true, closed, false}, Case{true, ShiftState{}, false},
                          Case{false, ShiftState{}, true}}) {
        EXPECT_EQ(ShiftGuard::canSell(c.requireShift, c.shift), c.canSell);
    }
}

TEST(ShiftMessagesTest, EveryCodeHasBothLanguagesAndUnknownCodesAGeneralText) {
    EXPECT_EQ(localizedShiftMessage(QStringLiteral("shift_not_open"), false),
              QStringLiteral("There is no open shift to close."));
    EXPECT_EQ(localizedShiftMessage(QStringLiteral("shift_closed_offline"), true),
              QStringLiteral("تم إغلاق الوردية محليًا وستتم مزامنتها عند عودة الاتصال."));
    EXPECT_EQ(localizedShiftMessage(QStringLiteral("nope"), true),
              QStringLiteral("تعذر تنفيذ عملية الوردية."));
    EXPECT_EQ(localizedShiftMessage(QStringLiteral("nope"), false),
              QStringLiteral("The shift operation could not be completed."));
}

// A second opening while the first still waits for the server (the page left and opened again) is
// refused: both would otherwise fall back to the register and leave two shifts open, two openings
// queued. After the first has ended, the usual rules apply.
TEST_F(ShiftStatusControllerTest, OneShiftOperationAtATime) {
    employee = cashier;
    int made = 0;
    ShiftStatusController::Context reads;
    reads.registerContext = [this] { return std::optional<PosBootstrap>(context); };
    reads.activeEmployee = [this] { return employee; };
    reads.languageCode = [] { return QStringLiteral("en"); };
    ShiftStatusController shifts(api, store, queue, reads, clock, [&made] {
        return QStringLiteral("0f8c2a7e-3b1d-4e5f-9a6b-%1").arg(++made, 12, 10, QLatin1Char('0'));
    });
    BackofficeReply late = TestBackoffice::fail(503, QStringLiteral("unavailable"), QStringLiteral("busy"));
    late.delayMs = 300;
    backoffice->script("POST", QStringLiteral("/api/pos/registers/11/open-shift"), late, 2);

    auto first = shifts.openShift(1000);
    const auto second = failureOf(shifts.openShift(2000));
    ASSERT_TRUE(second) << "the second opening is refused while the first runs";
    EXPECT_EQ(second->message(),
              QStringLiteral("A shift operation is already in progress. Wait for it to finish."));
    const auto closing = failureOf(shifts.closeShift(0, QString()));
    ASSERT_TRUE(closing) << "no close meanwhile either";
    EXPECT_TRUE(await(std::move(first)).offline);

    ASSERT_EQ(queued().size(), 1u) << "one opening queued";
    EXPECT_EQ(shifts.state().openingCashFils, 1000);
    const auto again = failureOf(shifts.openShift(2000));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->code(), "shift_already_open") << "once it has ended, the open shift refuses";
    EXPECT_EQ(queued().size(), 1u);
}

// A close under the local id that crossed the synchronisation moving the shift's record to the
// server's number leaves two records of one shift: the history shows one row, under the number,
// closed.
TEST_F(ShiftStatusControllerTest, AShiftClosedAcrossItsNumberingIsOneRowInTheHistory) {
    Json numbered = Json::object();
    numbered["shift_id"] = "301";
    numbered["opened_at"] = shiftNow.toIsoString();
    numbered["opening_cash_fils"] = 5000;
    numbered["sync_pending"] = true;
    numbered["local_offline_uuid"] = toStdString(localId);
    await(store->put(QStringLiteral("shift_history"), QStringLiteral("301"), numbered));
    Json closedLocally = numbered;
    closedLocally["shift_id"] = toStdString(localId);
    closedLocally.erase("local_offline_uuid");
    closedLocally["closed_at"] = shiftNow.addSeconds(3600).toIsoString();
    closedLocally["closing_cash_fils"] = 7000;
    await(store->put(QStringLiteral("shift_history"), localId, closedLocally));
    ShiftState other;
    other.shiftId = QStringLiteral("300");
    other.openedAt = shiftNow.addSeconds(-86400);
    other.closedAt = shiftNow.addSeconds(-80000);
    await(store->put(QStringLiteral("shift_history"), QStringLiteral("300"), other.toJson()));

    const std::vector<ShiftState> rows = await(controller->history());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].shiftId, "301");
    EXPECT_EQ(rows[0].closedAt, shiftNow.addSeconds(3600)) << "closed, as it was closed here";
    EXPECT_EQ(rows[0].closingCashFils, 7000);
    EXPECT_EQ(rows[1].shiftId, "300");
}

// A shift opened without the server, two sales of it and its close, synchronised while the
// back-office refuses the first sale once: the close reaches the back-office only after both sales
// were accepted there, whether it was closed before the opening was synchronised (under the local
// id), or after (under the server's number), with or without a connection at that moment.
enum class ShiftClosedWhen { beforeTheOpeningSynced, afterWithTheServerDown, afterWhileOnline };

class ShiftCloseAfterItsSales : public SyncFixture, public ::testing::WithParamInterface<ShiftClosedWhen> {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        backoffice->seedDemoStore();
        ShiftStatusController::Context reads;
        PosBootstrap context;
        context.posRegister.id = QStringLiteral("11");
        reads.registerContext = [context] { return std::optional<PosBootstrap>(context); };
        Employee cashier;
        cashier.id = QStringLiteral("52");
        cashier.name = QStringLiteral("Ahmad");
        for (EmployeeFlag flag : {EmployeeFlag::sell, EmployeeFlag::openShift, EmployeeFlag::closeShift})
            cashier.permissions[static_cast<std::size_t>(flag)] = true;
        reads.activeEmployee = [cashier] { return std::optional<Employee>(cashier); };
        shifts =
            std::make_shared<ShiftStatusController>(api, store, queue, reads, clock, [] { return localId; });
        ShiftStatusController::followSync(shifts, *sync);
    }

    // A sale of the open shift as the sale commit queues it: named by the shift's id of that moment.
    void sell(const char* uuid) {
        const QString id = QString::fromLatin1(uuid);
        Json invoice = Json::object();
        invoice["local_offline_uuid"] = id;
        invoice["total_fils"] = 1500;
        invoice["sync_status"] = "pending";
        await(store->put(QStringLiteral("invoices"), id, invoice));
        Json payload = Json::object();
        payload["local_offline_uuid"] = id;
        payload["total_fils"] = 1500;
        payload["shift_id"] = nullptr;
        payload["shift_uuid"] = toStdString(*shifts->state().shiftId);
        await(queue->enqueue(QStringLiteral("pos_invoice"), id, QStringLiteral("create"), payload,
                             QStringLiteral("pos_invoice:create:") + id));
        clock->advanceSeconds(1);
    }
    // Where in the back-office's log a request first carried the text, and last did.
    std::optional<qsizetype> firstRequestWith(const QByteArray& text) const {
        const auto& log = backoffice->requests();
        for (qsizetype i = 0; i < log.size(); ++i)
            if (log[i].rawPath.contains(text) || log[i].body.contains(text)) return i;
        return std::nullopt;
    }
    qsizetype lastPushWith(const QByteArray& text) const {
        const auto& log = backoffice->requests();
        for (qsizetype i = log.size(); i-- > 0;)
            if (log[i].rawPath == "/api/pos/sync/push" && log[i].body.contains(text)) return i;
        return -1;
    }
    static BackofficeReply serverDown() {
        return TestBackoffice::fail(503, QStringLiteral("down"), QStringLiteral("down"));
    }

    std::shared_ptr<ShiftStatusController> shifts;
};

TEST_P(ShiftCloseAfterItsSales, TheCloseWaitsUntilEverySaleOfTheShiftIsAccepted) {
    const ShiftClosedWhen when = GetParam();
    backoffice->script("POST", QStringLiteral("/api/pos/registers/11/open-shift"), serverDown());
    ASSERT_TRUE(await(shifts->openShift(5000)).offline);
    ASSERT_EQ(shifts->state().shiftId, localId);
    sell("sale-1");
    sell("sale-2");
    backoffice->state().pushResults[QStringLiteral("sale-1")] = BackofficeJson{{"status", "failed"}};

    if (when == ShiftClosedWhen::beforeTheOpeningSynced) {
        EXPECT_TRUE(await(shifts->closeShift(9000, QString())).offline);
        await(sync->synchronize(false));
    } else {
        await(sync->synchronize(false));
        ASSERT_NE(shifts->state().shiftId, localId) << "the opening was accepted and numbered";
        const QString number = *shifts->state().shiftId;
        if (when == ShiftClosedWhen::afterWithTheServerDown)
            backoffice->script("POST", QStringLiteral("/api/pos/shifts/%1/close").arg(number), serverDown());
        await(shifts->closeShift(9000, QString()));
        await(sync->synchronize(false));
    }
    ASSERT_NE(backoffice->state().pushed.count("pos_invoice:create:sale-2"), 0u);
    ASSERT_EQ(backoffice->state().pushed.count("pos_invoice:create:sale-1"), 0u) << "refused once";
    EXPECT_FALSE(firstRequestWith("close")) << "the close waits for the refused sale";

    // The sale goes through at its retry; the close follows it.
    backoffice->state().pushResults.erase(QStringLiteral("sale-1"));
    for (int run = 0; run < 4 && firstRequestWith("close") == std::nullopt; ++run) {
        clock->advanceSeconds(60);
        await(sync->synchronize(false));
    }
    ASSERT_TRUE(firstRequestWith("close")) << "the close was sent in the end";
    EXPECT_GT(*firstRequestWith("close"), lastPushWith("sale-1"));
    int closed = 0;
    for (const BackofficeJson& shift : backoffice->state().shifts)
        if (shift.value("local_id", BackofficeJson()) == toStdString(localId) && shift["status"] == "closed")
            ++closed;
    EXPECT_EQ(closed, 1) << "the shift opened here is closed on the back-office";
    for (const OfflineQueueEntry& entry : await(queue->all()))
        EXPECT_EQ(entry.status, SyncStatus::synced)
            << entry.entityType.toStdString() << " " << entry.operation.toStdString();
}

INSTANTIATE_TEST_SUITE_P(ShiftClosedWhen, ShiftCloseAfterItsSales,
                         ::testing::Values(ShiftClosedWhen::beforeTheOpeningSynced,
                                           ShiftClosedWhen::afterWithTheServerDown,
                                           ShiftClosedWhen::afterWhileOnline));

namespace {

// The demo store's register with its cashier at work and a shift open on the back-office; the
// terminal's store is a disk the test can stall.
class SaleDuringShiftClose : public TerminalFixture {
protected:
    void SetUp() override {
        TerminalFixture::SetUp();
        store = disk;
        signInOnAnEarlierRun();
        install(container, backoffice->baseUrl());
        context = container.read(posBootstrapControllerProvider);
        ASSERT_TRUE(waitUntil([&] { return context->current().has_value(); }, 15000));
        settleContextLoads(container);
        Employee cashier;
        cashier.id = QStringLiteral("52");
        cashier.name = QStringLiteral("Ahmad");
        for (EmployeeFlag flag : {EmployeeFlag::sell, EmployeeFlag::openShift, EmployeeFlag::closeShift})
            cashier.permissions[static_cast<std::size_t>(flag)] = true;
        await(container.read(activeEmployeeProvider)->activate(cashier));
        shifts = container.read(shiftStatusControllerProvider);
        ASSERT_FALSE(await(shifts->openShift(10000)).offline);
        cart = container.read(cartControllerProvider);
        ASSERT_FALSE(context->current()->products.empty());
        ASSERT_TRUE(cart->addProduct(context->current()->products.front()));
    }
    void TearDown() override {
        disk->releaseHeldWrite();
        TerminalFixture::TearDown();
    }

    SaleCheckoutResult payCash() {
        TenderEntry cash;
        cash.selected = QStringList{QStringLiteral("cash")};
        return await(container.read(saleCheckoutProvider)->submit(cash, QStringLiteral("en")));
    }

    std::shared_ptr<tpos::testing::FailingOfflineStore> disk =
        std::make_shared<tpos::testing::FailingOfflineStore>();
    ProviderContainer container;
    std::shared_ptr<PosBootstrapController> context;
    std::shared_ptr<ShiftStatusController> shifts;
    std::shared_ptr<CartController> cart;
};

} // namespace

// The shift page's close takes its time (a slow back-office, a busy disk) and the cashier goes back
// to the till meanwhile: a sale paid then would carry the shift being closed, after its counted cash
// and after the back-office may have closed it. It is refused, says why, and keeps its cart; once
// the close has ended the till asks for a new shift as usual.
TEST_F(SaleDuringShiftClose, ASalePaidWhileTheShiftClosesIsRefusedAndKeepsItsCart) {
    disk->holdNextWrite(QStringLiteral("shift_history"));
    auto closing = shifts->closeShift(10000, QString());
    ASSERT_TRUE(waitUntil([&] { return disk->holdsAWrite(); }, 15000)) << "the close is under way";
    ASSERT_TRUE(shifts->state().isOpen()) << "the shift is still open while it closes";

    const SaleCheckoutResult during = payCash();
    EXPECT_EQ(during.kind, SaleCheckoutResult::Kind::refused);
    EXPECT_EQ(during.message,
              QStringLiteral("The shift is being closed. Open the next shift to go on selling."));
    EXPECT_EQ(cart->state().items.size(), 1u) << "the cart waits for the next shift";

    disk->releaseHeldWrite();
    EXPECT_FALSE(await(std::move(closing)).offline);
    EXPECT_TRUE(await(disk->getAll(PosInvoiceLocalRepository::collection)).empty()) << "no sale was saved";
    for (const OfflineQueueEntry& entry : await(container.read(offlineQueueProvider)->all()))
        EXPECT_NE(entry.entityType.toStdString(), "pos_invoice") << "no sale was queued";

    const SaleCheckoutResult after = payCash();
    EXPECT_EQ(after.kind, SaleCheckoutResult::Kind::refused);
    EXPECT_EQ(after.message, QStringLiteral("Open a shift before selling"));
}

#include "core/errors/app_exception.h"
#include "core/sync/sync_queue_service.h"
#include "features/staff/application/employee_session_controller.h"
#include "features/staff/data/employee_local_repository.h"
#include "features/sync/application/queue_entry_loss.h"
#include "features/sync/application/sync_status_controller.h"
#include "features/sync/data/sync_conflict_api.h"
#include "support/app_failure.h"
#include "support/permission_cases.h"
#include "support/sync_fixture.h"

#include <gtest/gtest.h>

using namespace tpos;

class SyncStatusTest : public SyncFixture {
protected:
    void SetUp() override {
        SyncFixture::SetUp();
        employees = std::make_shared<EmployeeSessionController>(
            store, std::make_shared<EmployeeLocalRepository>(store));
        SyncStatusController::Collaborators with;
        with.sync = sync;
        with.queue = queue;
        with.queueService = std::make_shared<SyncQueueService>(queue, clock);
        with.store = store;
        with.invoices = invoices;
        with.conflicts = std::make_shared<SyncConflictApi>(api);
        with.employees = employees;
        controller = std::make_unique<SyncStatusController>(with);
        activate(true);
    }

    void activate(bool settingsAccess) {
        Employee employee;
        employee.id = settingsAccess ? QStringLiteral("51") : QStringLiteral("52");
        employee.name = QStringLiteral("Staff");
        employee.role = QStringLiteral("cashier");
        employee.permissions[static_cast<std::size_t>(EmployeeFlag::accessSettings)] = settingsAccess;
        await(employees->activate(employee));
    }

    std::shared_ptr<EmployeeSessionController> employees;

    const SyncDashboardState& dashboard() {
        EXPECT_TRUE(controller->state().hasValue()) << controller->state().errorMessage().toStdString();
        return *controller->state().value();
    }

    // An invoice the server refused as conflicting, and a void of it queued after the sale.
    SyncConflictRecord conflictedSale() {
        const auto sale = addSale(QStringLiteral("inv-1"));
        BackofficeJson conflict = BackofficeJson{{"status", "conflict"}, {"error_code", "duplicate_number"}};
        backoffice->state().pushResults[QStringLiteral("inv-1")] = conflict;
        await(sync->synchronize(false));
        voidEntry = await(queue->enqueue(QStringLiteral("pos_invoice"), QStringLiteral("void-1"),
                                         QStringLiteral("void"), Json{{"invoice_uuid", "inv-1"}}));
        BackofficeJson listed = BackofficeJson::object();
        listed["id"] = 501;
        listed["uuid"] = toStdString(sale.id);
        listed["entity_type"] = "pos_invoice";
        listed["entity_uuid"] = "inv-1";
        listed["status"] = "open";
        listed["server_payload"] = BackofficeJson{{"invoice_number", "INV-77"}, {"sync_status", "synced"}};
        listed["client_payload"] = BackofficeJson{{"total_fils", 1500}};
        backoffice->state().conflicts.push_back(listed);
        backoffice->state().pushResults.clear();
        saleEntry = sale;
        return SyncConflictRecord::fromJson(Json::parse(listed.dump()));
    }

    std::unique_ptr<SyncStatusController> controller;
    OfflineQueueEntry saleEntry;
    OfflineQueueEntry voidEntry;
};

TEST_F(SyncStatusTest, TheDashboardShowsTheQueueAndOnlyOpenServerConflicts) {
    conflictedSale();
    backoffice->state().conflicts.push_back(BackofficeJson{{"id", 502}, {"status", "resolved"}});
    backoffice->state().conflicts.push_back(BackofficeJson{{"id", ""}, {"status", "open"}});

    await(controller->build());
    EXPECT_TRUE(dashboard().isOnline);
    ASSERT_EQ(dashboard().conflicts.size(), 1u);
    EXPECT_EQ(dashboard().conflicts[0].localKey(), QStringLiteral("inv-1"));
    EXPECT_EQ(dashboard().entries.size(), 2u);
    EXPECT_EQ(dashboard().pendingCount(), 1);
    EXPECT_TRUE(dashboard().lastSyncAt.has_value());

    connectivity->setConnected(false);
    backoffice->clearRequests();
    await(controller->refresh());
    EXPECT_FALSE(dashboard().isOnline);
    EXPECT_TRUE(dashboard().conflicts.empty());
    EXPECT_EQ(dashboard().conflictCount(), 1) << "offline, the queue's conflicts are counted";
    EXPECT_TRUE(backoffice->requests().isEmpty());

    connectivity->setConnected(true);
    backoffice->script("GET", "/api/pos/sync/conflicts", TestBackoffice::fail(503, "down", "Down"));
    await(controller->refresh());
    EXPECT_TRUE(dashboard().conflicts.empty()) << "a list the server cannot give shows as none";
    EXPECT_EQ(dashboard().entries.size(), 2u);
}

// The winner goes where invoices live, and only the entry that conflicted leaves the queue: the
// void queued after it must still reach the server.
TEST_F(SyncStatusTest, ResolvingAnInvoiceConflictKeepsLaterEntriesOfTheSameInvoice) {
    const SyncConflictRecord record = conflictedSale();
    await(controller->build());

    await(controller->resolveConflict(record, QStringLiteral("server_wins"), std::nullopt));

    const auto resolutions = backoffice->state().resolutions;
    ASSERT_EQ(resolutions.size(), 1u);
    EXPECT_EQ(resolutions[0]["strategy"], "server_wins");
    EXPECT_FALSE(resolutions[0].contains("payload")) << "no payload given, none sent";

    const Json stored = invoice("inv-1");
    EXPECT_EQ(stored["invoice_number"], "INV-77");
    EXPECT_EQ(stored["total_fils"], 1500) << "the server's version is laid over the stored invoice";
    EXPECT_FALSE(await(store->get(QStringLiteral("pos_invoice"), QStringLiteral("inv-1"))));

    EXPECT_FALSE(await(queue->find(saleEntry.id)));
    EXPECT_TRUE(await(queue->find(voidEntry.id))) << "the void is not the conflict";
    EXPECT_FALSE(await(store->get(QStringLiteral("conflicts"), saleEntry.id)));
    EXPECT_EQ(entry(voidEntry).status, SyncStatus::synced)
        << "the synchronisation after the decision sent it";
    EXPECT_FALSE(dashboard().syncing);
}

TEST_F(SyncStatusTest, DecisionsThatCannotBeCarriedOutAreRefusedBeforeAnythingIsSent) {
    SyncConflictRecord record = conflictedSale();
    await(controller->build());
    backoffice->clearRequests();
    const auto before = await(queue->all()).size();

    EXPECT_THROW(await(controller->resolveConflict(record, QStringLiteral("newest_wins"), std::nullopt)),
                 std::invalid_argument);
    EXPECT_THROW(await(controller->resolveConflict(record, QStringLiteral("manual"), std::nullopt)),
                 std::invalid_argument);
    record.entityType = QStringLiteral("sync_queue");
    EXPECT_THROW(await(controller->resolveConflict(record, QStringLiteral("client_wins"), std::nullopt)),
                 AppException)
        << "a type that names no record of this terminal is never written anywhere";

    EXPECT_TRUE(backoffice->requests().isEmpty());
    EXPECT_EQ(await(queue->all()).size(), before);
    EXPECT_TRUE(dashboard().conflicts.size() == 1);
}

TEST_F(SyncStatusTest, ManualDecisionsOfCustomersGoToTheCustomerRecords) {
    Json local = Json::parse(R"({"uuid":"c-1","name":"Mona","phone":"+96550000000"})");
    await(store->put(QStringLiteral("pos_customers"), QStringLiteral("c-1"), local));
    BackofficeJson listed = BackofficeJson{
        {"id", "c/1"}, {"entity_type", "pos_customer"}, {"entity_id", " c-1 "}, {"status", "open"}};
    backoffice->state().conflicts.push_back(listed);
    await(controller->build());

    const Json chosen = Json{{"name", "Mona A."}};
    await(controller->resolveConflict(dashboard().conflicts.at(0), QStringLiteral("manual"), chosen));

    EXPECT_EQ(backoffice->state().resolutions[0]["payload"], BackofficeJson({{"name", "Mona A."}}));
    EXPECT_EQ(backoffice->state().resolutions[0]["id"], "c/1") << "the id travels encoded as one segment";
    const Json stored = *await(store->get(QStringLiteral("pos_customers"), QStringLiteral("c-1")));
    EXPECT_EQ(stored["name"], "Mona A.");
    EXPECT_EQ(stored["phone"], "+96550000000");
}

TEST_F(SyncStatusTest, RetryAndDiscardActOnlyOnEntriesAPersonMayMove) {
    const auto blocked = addSale(QStringLiteral("inv-b"));
    OfflineQueueEntry::Changes exhausted;
    exhausted.attempts = SyncQueueService::retryLimit;
    exhausted.blockedReason = SyncQueueService::retryLimitReason;
    await(queue->update(blocked.copyWith(SyncStatus::blocked, exhausted)));
    const auto sending = addSale(QStringLiteral("inv-s"));
    await(queue->update(sending.copyWith(SyncStatus::syncing)));
    const auto stuck = addSale(QStringLiteral("inv-d"));
    await(queue->update(stuck.copyWith(SyncStatus::blocked, exhausted)));
    await(store->put(QStringLiteral("conflicts"), stuck.id, Json{{"id", "x"}}));
    await(controller->build());

    await(controller->discardItem(sending.id));
    EXPECT_TRUE(await(queue->find(sending.id))) << "an entry on its way stays";

    await(controller->retryItem(blocked.id));
    EXPECT_EQ(entry(blocked).status, SyncStatus::synced) << "reset and sent at once";
    EXPECT_EQ(entry(blocked).attempts, 0);

    await(controller->discardItem(stuck.id));
    EXPECT_FALSE(await(queue->find(stuck.id)));
    EXPECT_FALSE(await(store->get(QStringLiteral("conflicts"), stuck.id)));
    await(controller->discardItem(entry(blocked).id));
    EXPECT_TRUE(await(queue->find(blocked.id))) << "a synced entry stays";
}

// An unsent sale, void or refund is money the server never heard of: it goes only on the word of an
// employee who may change settings; anything else a person may drop.
TEST_F(SyncStatusTest, UnsentSalesVoidsAndRefundsStayUnlessSettingsAccessConfirms) {
    OfflineQueueEntry::Changes failedOnce;
    failedOnce.errorMessage = QStringLiteral("HTTP 500");
    const auto sale = addSale(QStringLiteral("inv-f"));
    await(queue->update(sale.copyWith(SyncStatus::failed, failedOnce)));
    const auto refund =
        await(queue->enqueue(QStringLiteral("pos_invoice"), QStringLiteral("r-1"), QStringLiteral("refund"),
                             Json{{"invoice_uuid", "inv-f"}, {"amount_fils", 750}}));
    await(queue->update(refund.copyWith(SyncStatus::failed, failedOnce)));
    const auto customer = await(queue->enqueue(QStringLiteral("pos_customer"), QStringLiteral("c-1"),
                                               QStringLiteral("create"), Json{{"uuid", "c-1"}}));
    await(queue->update(customer.copyWith(SyncStatus::failed, failedOnce)));
    await(controller->build());

    struct Case {
        const char* why;
        OfflineQueueEntry entry;
        QueueEntryLoss::Kind kind;
    };
    for (const Case& c : {Case{"sale", sale, QueueEntryLoss::Kind::sale},
                          Case{"refund", refund, QueueEntryLoss::Kind::refund},
                          Case{"customer", customer, QueueEntryLoss::Kind::other}}) {
        EXPECT_EQ(QueueEntryLoss::of(c.entry).kind, c.kind) << c.why;
    }
    EXPECT_EQ(QueueEntryLoss::of(refund).amountFils, 750);
    EXPECT_EQ(QueueEntryLoss::of(refund).reference, QStringLiteral("inv-f"));

    activate(false);
    for (const OfflineQueueEntry& kept : {sale, refund}) {
        try {
            await(controller->discardItem(kept.id));
            ADD_FAILURE() << "discarded without settings access";
        } catch (const AppException& error) {
            EXPECT_EQ(error.code(), SyncStatusController::discardNeedsSettingsAccess);
            EXPECT_EQ(error.type(), AppExceptionType::forbidden);
        }
        EXPECT_TRUE(await(queue->find(kept.id))) << "kept";
    }
    await(controller->discardItem(customer.id));
    EXPECT_FALSE(await(queue->find(customer.id))) << "a customer change is anyone's to drop";

    await(employees->clear());
    EXPECT_THROW(await(controller->discardItem(sale.id)), AppException) << "nobody signed in";

    activate(true);
    await(controller->discardItem(sale.id));
    await(controller->discardItem(refund.id));
    EXPECT_FALSE(await(queue->find(sale.id)));
    EXPECT_FALSE(await(queue->find(refund.id)));
}

// Conflicts are resolved on the synchronisation page, which only an employee who may change the
// settings opens; the controller asks the same of whoever calls it, since "server wins" overwrites
// the sale and drops its queued entry. A refusal sends and changes nothing.
TEST_F(SyncStatusTest, OnlyAnEmployeeWithSettingsAccessResolvesConflicts) {
    const SyncConflictRecord record = conflictedSale();
    await(controller->build());
    std::size_t resolved = 0;
    for (const tpos::testing::PermissionCase& c :
         tpos::testing::permissionCases(EmployeeFlag::accessSettings)) {
        SCOPED_TRACE(c.who);
        if (c.employee) {
            await(employees->activate(*c.employee));
        } else {
            await(employees->clear());
        }
        const auto refusal =
            failureOf(controller->resolveConflict(record, QStringLiteral("server_wins"), std::nullopt));
        if (c.allowed) {
            EXPECT_FALSE(refusal) << (refusal ? refusal->message().toStdString() : std::string());
            EXPECT_EQ(backoffice->state().resolutions.size(), ++resolved);
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->code(), SyncStatusController::resolveNeedsSettingsAccess);
        EXPECT_EQ(refusal->type(), AppExceptionType::forbidden);
        EXPECT_EQ(backoffice->state().resolutions.size(), resolved) << "nothing is sent";
        if (resolved == 0) {
            EXPECT_TRUE(await(queue->find(saleEntry.id))) << "the sale stays queued";
            EXPECT_FALSE(invoice("inv-1").contains("invoice_number")) << "the stored sale is unchanged";
        }
    }
}

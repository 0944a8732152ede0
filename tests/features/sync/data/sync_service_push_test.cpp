#include "core/sync/sync_queue_service.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "support/sync_fixture.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
BackofficeJson result(const char* status, const char* error = nullptr) {
    BackofficeJson r = BackofficeJson::object();
    r["status"] = status;
    if (error) r["error"] = error;
    return r;
}
} // namespace

class SyncPush : public SyncFixture {};

TEST_F(SyncPush, SendsDueEntriesInBatchesAndWritesTheServersNumbersBack) {
    rebuild({.batchSize = 100, .maxBatches = 100});
    std::vector<OfflineQueueEntry> sales;
    for (int i = 0; i < 250; ++i)
        sales.push_back(addSale(QStringLiteral("inv-%1").arg(i)));
    // The server's own numbers for the first sale, which the terminal takes as they come.
    const BackofficeJson serverResult = {{"status", "processed"},
                                         {"entity_id", 57},
                                         {"invoice_number", "INV-57"},
                                         {"queue_number", "26349-T002-00042"},
                                         {"queue_business_date", "2026-12-15"},
                                         {"queue_sequence", 42}};
    backoffice->state().pushResults[QStringLiteral("inv-0")] = serverResult;

    const SyncResult result = await(sync->synchronize(false));

    EXPECT_EQ(result, (SyncResult{250, 0, 0, 0}));
    const auto pushes = backoffice->requestsTo("/api/pos/sync/push");
    ASSERT_EQ(pushes.size(), 3);
    const auto sizes = [&](int i) { return Json::parse(pushes[i].body)["items"].size(); };
    EXPECT_EQ(sizes(0), 100u);
    EXPECT_EQ(sizes(1), 100u);
    EXPECT_EQ(sizes(2), 50u);

    const Json item = Json::parse(pushes[0].body)["items"][0];
    EXPECT_EQ(item["uuid"], toStdString(sales[0].id));
    EXPECT_EQ(item["idempotency_key"], "pos_invoice:create:inv-0") << "the server drops a repeated key";
    EXPECT_EQ(item["entity_uuid"], "inv-0");
    EXPECT_TRUE(item["client_timestamp"].is_string());

    const Json stored = invoice("inv-0");
    EXPECT_EQ(stored["server_id"], "57") << "the server's id is kept as text";
    EXPECT_EQ(stored["invoice_number"], "INV-57");
    for (const char* key : {"queue_number", "queue_business_date", "queue_sequence"})
        EXPECT_EQ(stored[key], serverResult[key]) << key << " copied unchanged";
    EXPECT_EQ(stored["sync_status"], "synced");
    EXPECT_TRUE(stored["synced_at"].is_string());
    EXPECT_EQ(entry(sales[249]).status, SyncStatus::synced);
    EXPECT_EQ(await(store->getMetadata(QStringLiteral("last_sync_error"))), Json());
    EXPECT_TRUE(await(store->getMetadata(QStringLiteral("last_sync_at"))).is_string());
}

TEST_F(SyncPush, CallersDuringARunShareItAndOfflineRunsSendNothing) {
    addSale(QStringLiteral("inv-1"));
    auto first = sync->synchronize(false);
    auto second = sync->synchronize(false);
    EXPECT_TRUE(sync->isRunning());
    const SyncResult a = await(std::move(first));
    const SyncResult b = await(std::move(second));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.pushed, 1);
    EXPECT_EQ(pushRequests(), 1) << "one run for both callers";
    EXPECT_FALSE(sync->isRunning());

    connectivity->setConnected(false);
    const Json lastSync = await(store->getMetadata(QStringLiteral("last_sync_at")));
    addSale(QStringLiteral("inv-2"));
    backoffice->clearRequests();
    EXPECT_EQ(await(sync->synchronize()), SyncResult{});
    EXPECT_TRUE(backoffice->requests().isEmpty());
    EXPECT_EQ(await(store->getMetadata(QStringLiteral("last_sync_at"))), lastSync) << "nothing is stamped";
}

// A change queued while a run pulls (a void on the invoice list) is not in that run's push: the
// caller that asks to send it gets the next run, which pushes it. Callers that come in during one
// run share one next run; those that came before the run read the queue share the run itself.
TEST_F(SyncPush, ACallerThatComesAfterTheRunReadTheQueueGetsTheNextRun) {
    const auto sale = addSale(QStringLiteral("inv-1"));
    backoffice->hold("GET", QStringLiteral("/api/pos/sync/pull"));
    auto running = sync->synchronize(false);
    ASSERT_TRUE(waitUntil([&] { return backoffice->heldRequests() == 1; }));
    EXPECT_EQ(entry(sale).status, SyncStatus::synced) << "the run is pulling";

    const auto voided = await(queue->enqueue(QStringLiteral("pos_invoice"), QStringLiteral("inv-1"),
                                             QStringLiteral("void"), Json{{"invoice_uuid", "inv-1"}}));
    auto afterVoid = sync->synchronize(false);
    auto nextTick = sync->synchronize(false);
    backoffice->releaseHeld();

    const SyncResult first = await(std::move(running));
    const SyncResult late = await(std::move(afterVoid));
    EXPECT_EQ(first.pushed, 1);
    EXPECT_EQ(late.pushed, 1) << "the void went out in the next run";
    EXPECT_EQ(await(std::move(nextTick)), late) << "one next run for both late callers";
    EXPECT_EQ(entry(voided).status, SyncStatus::synced);
    EXPECT_EQ(pushRequests(), 2);
    EXPECT_EQ(pullRequests(), 2);
    EXPECT_FALSE(sync->isRunning());
}

// One reply that accepts, refuses, conflicts and forgets entries of the same batch.
TEST_F(SyncPush, EachEntryTakesItsOwnAnswer) {
    const auto accepted = addSale(QStringLiteral("inv-ok"));
    const auto refused = addSale(QStringLiteral("inv-bad"));
    const auto forgotten = addSale(QStringLiteral("inv-lost"));
    const auto conflicting = addSale(QStringLiteral("inv-conflict"), 2750);
    backoffice->state().pushResults[QStringLiteral("inv-bad")] = result("failed", "total mismatch");
    backoffice->state().pushOmitted << QStringLiteral("inv-lost");
    BackofficeJson conflict = result("conflict", "already voided");
    conflict["error_code"] = "invoice_voided";
    conflict["server_payload"] = BackofficeJson{{"status", "voided"}};
    conflict["server_note"] = "kept";
    backoffice->state().pushResults[QStringLiteral("inv-conflict")] = conflict;

    const SyncResult run = await(sync->synchronize(false));

    EXPECT_EQ(run, (SyncResult{1, 0, 2, 1}));
    EXPECT_EQ(entry(accepted).status, SyncStatus::synced);
    const auto bad = entry(refused);
    EXPECT_EQ(bad.status, SyncStatus::failed);
    EXPECT_EQ(bad.attempts, 1) << "the server answered for this entry: it counts";
    EXPECT_EQ(bad.errorMessage, QStringLiteral("total mismatch"));
    EXPECT_EQ(bad.nextAttemptAt, clock->now().addSeconds(2));
    EXPECT_EQ(entry(forgotten).errorMessage, QStringLiteral("sync_result_missing_or_not_processed"));

    const auto conflicted = entry(conflicting);
    EXPECT_EQ(conflicted.status, SyncStatus::conflict);
    EXPECT_EQ(conflicted.attempts, 1);
    const Json record = *await(store->get(QStringLiteral("conflicts"), conflicting.id));
    EXPECT_EQ(record["reason_code"], "invoice_voided");
    EXPECT_EQ(record["server_payload"], Json({{"status", "voided"}}));
    EXPECT_EQ(record["client_payload"]["total_fils"], 2750);
    EXPECT_EQ(record["financial_impact_fils"], 2750);
    EXPECT_EQ(record["status"], "open");
    EXPECT_EQ(record["source"], "push_result");
    EXPECT_EQ(record["server_note"], "kept") << "the server's other keys stay";

    const auto results = syncErrors("push_result");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(invoice("inv-bad")["sync_status"], "pending");
    EXPECT_EQ(pullRequests(), 1) << "the pull runs whatever the push did";
    EXPECT_EQ(await(store->getMetadata(QStringLiteral("last_sync_error")))["stage"], "push_result");
}

TEST_F(SyncPush, ABatchThatFailsEntirelyEndsThePushButNotThePull) {
    rebuild({.batchSize = 2, .maxBatches = 100});
    for (const char* uuid : {"a", "b", "c", "d"}) {
        addSale(QString::fromLatin1(uuid));
        backoffice->state().pushResults[QString::fromLatin1(uuid)] = result("rejected");
    }
    const SyncResult run = await(sync->synchronize(false));
    EXPECT_EQ(run.failed, 2);
    EXPECT_EQ(pushRequests(), 1);
    EXPECT_EQ(pullRequests(), 1);
}

// A server that cannot be reached says nothing about the entries: they wait and try again, however
// long the outage, and the fallback stops at the first entry that cannot get through.
TEST_F(SyncPush, OutagesNeverBlockEntriesAndTheFallbackStopsAtTheFirstUnreachableSend) {
    struct Case {
        const char* what;
        BackofficeReply reply;
        std::chrono::milliseconds timeout;
    };
    const Case cases[] = {
        {"503", TestBackoffice::fail(503, "maintenance", "Down for maintenance"), std::chrono::seconds(5)},
        {"time-out", BackofficeReply{0, {}, "application/json", 1500, false}, std::chrono::milliseconds(300)},
        {"dropped connection", BackofficeReply{0, {}, "application/json", 0, true}, std::chrono::seconds(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store = std::make_shared<MemoryOfflineStore>();
        api = makeClient(backoffice->baseUrl(), c.timeout);
        api->setAuthToken(backoffice->issueToken());
        rebuild();
        backoffice->state().pushed = BackofficeJson::object();
        std::vector<OfflineQueueEntry> sales;
        for (int i = 0; i < 5; ++i)
            sales.push_back(addSale(QStringLiteral("%1-%2").arg(c.what).arg(i)));

        for (int outage = 0; outage < SyncQueueService::retryLimit + 1; ++outage) {
            backoffice->clearRequests();
            backoffice->script("POST", "/api/pos/sync/push", c.reply, -1);
            const SyncResult run = await(sync->synchronize(false));
            backoffice->clearScripts();
            EXPECT_EQ(run.failed, 5) << "every entry failed to go";
            // The batch, then the first entry alone, then no more (the network stack may resend a
            // dropped request by itself, so sends are told apart by what they carry).
            int singles = 0;
            for (const auto& request : backoffice->requestsTo("/api/pos/sync/push")) {
                const Json items = Json::parse(request.body)["items"];
                if (items.size() != 1) continue;
                ++singles;
                EXPECT_EQ(items[0]["uuid"], toStdString(sales[0].id)) << "no entry after the first is tried";
            }
            EXPECT_GE(singles, 1);
            clock->advanceSeconds(SyncQueueService::backoffCapSeconds);
        }
        for (const auto& sale : sales) {
            const auto waiting = entry(sale);
            EXPECT_EQ(waiting.status, SyncStatus::failed);
            EXPECT_EQ(waiting.attempts, 0) << "an outage is not the entry's failure";
            EXPECT_TRUE(waiting.nextAttemptAt.has_value());
        }
        EXPECT_EQ(syncErrors("push_item").size(), static_cast<std::size_t>(SyncQueueService::retryLimit + 1))
            << "one record per run, for the entry that was tried";

        backoffice->clearRequests();
        const SyncResult recovered = await(sync->synchronize(false));
        EXPECT_EQ(recovered.pushed, 5);
        EXPECT_EQ(backoffice->state().pushed.size(), 5u);
    }
}

// A refusal for one entry still counts towards its limit, and the entries after it still go.
TEST_F(SyncPush, AnEntryTheServerRefusesAloneCountsAndTheRestGoOn) {
    const auto first = addSale(QStringLiteral("inv-1"));
    const auto second = addSale(QStringLiteral("inv-2"));
    backoffice->script("POST", "/api/pos/sync/push", TestBackoffice::fail(422, "invalid", "Bad payload"), 2);

    const SyncResult run = await(sync->synchronize(false));

    EXPECT_EQ(run, (SyncResult{1, 0, 1, 0}));
    EXPECT_EQ(pushRequests(), 3) << "the batch, then each entry alone";
    EXPECT_EQ(entry(first).status, SyncStatus::failed);
    EXPECT_EQ(entry(first).attempts, 1);
    EXPECT_EQ(entry(second).status, SyncStatus::synced);
    EXPECT_EQ(syncErrors("push_batch").size(), 1u);
    const auto items = syncErrors("push_item");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["entity_id"], toStdString(first.id));
}

// A reply lost after the server took the batch: the entries go again under the same keys, the
// server answers with its first result, and every sale exists once on the server with its number
// written back.
TEST_F(SyncPush, ALostReplyIsReplayedSafely) {
    const auto sale = addSale(QStringLiteral("inv-1"));
    addSale(QStringLiteral("inv-2"));
    // Every answer is lost (the network stack may even resend a dropped POST on its own).
    backoffice->script("POST", "/api/pos/sync/push", BackofficeReply{0, {}, "application/json", 0, true}, -1);
    const SyncResult lost = await(sync->synchronize(false));
    backoffice->clearScripts();
    EXPECT_EQ(lost.pushed, 0);
    EXPECT_EQ(backoffice->state().pushed.size(), 2u) << "the server did take them";
    EXPECT_EQ(invoice("inv-1")["server_id"], Json());

    clock->advanceSeconds(3);
    const SyncResult replayed = await(sync->synchronize(false));
    EXPECT_EQ(replayed.pushed, 2);
    EXPECT_EQ(backoffice->state().pushed.size(), 2u) << "no sale twice";
    const BackofficeJson first = backoffice->state().pushed["pos_invoice:create:inv-1"]["result"];
    EXPECT_EQ(invoice("inv-1")["invoice_number"], first["invoice_number"]);
    EXPECT_EQ(entry(sale).status, SyncStatus::synced);
}

TEST_F(SyncPush, StoredErrorTextsNeverCarryATokenAndStayShort) {
    const auto sale = addSale(QStringLiteral("inv-1"));
    const QString leaked =
        QStringLiteral("proxy echoed Authorization: Bearer 41|s3cr3t-token and ") + QString(600, 'x');
    backoffice->state().pushResults[QStringLiteral("inv-1")] =
        BackofficeJson{{"status", "failed"}, {"error", leaked.toStdString()}};

    await(sync->synchronize(false));

    const QString onEntry = *entry(sale).errorMessage;
    const Json record = await(store->getMetadata(QStringLiteral("last_sync_error")));
    const QString inRecord = toQString(record["message"].get<std::string>());
    for (const QString& text : {onEntry, inRecord}) {
        EXPECT_FALSE(text.contains(QStringLiteral("s3cr3t")));
        EXPECT_TRUE(text.startsWith(QStringLiteral("proxy echoed Authorization: Bearer [REDACTED] and ")));
        EXPECT_EQ(text.size(), 500);
    }
    EXPECT_EQ(record["entity_id"], toStdString(sale.id));
}

// The session token echoed without "Bearer", and a password quoted by its key, are blanked too.
TEST_F(SyncPush, StoredErrorTextsNeverCarryTheSessionTokenOrAPassword) {
    const auto sale = addSale(QStringLiteral("inv-1"));
    const QString token = api->authToken().value_or(QString());
    ASSERT_FALSE(token.isEmpty());
    backoffice->state().pushResults[QStringLiteral("inv-1")] = BackofficeJson{
        {"status", "failed"},
        {"error", QStringLiteral("token %1 refused (password=Tarvelo-Demo-2026)").arg(token).toStdString()}};

    await(sync->synchronize(false));

    QStringList texts = {*entry(sale).errorMessage};
    const Json last = await(store->getMetadata(QStringLiteral("last_sync_error")));
    texts << toQString(last["message"].get<std::string>());
    for (const Json& record : syncErrors("push_result"))
        texts << toQString(record["message"].get<std::string>());
    ASSERT_EQ(texts.size(), 3);
    for (const QString& text : texts)
        EXPECT_EQ(text.toStdString(), "token [REDACTED] refused (password=[REDACTED])");
}

TEST_F(SyncPush, WriteBackReachesShiftsCustomersAndCoupons) {
    // An opening pushed with the shift still open, and a shift closed offline in the history.
    Json current = Json::object();
    current["shift_id"] = "local-shift";
    await(store->put(QStringLiteral("shift"), QStringLiteral("current"), current));
    await(store->put(QStringLiteral("shift_history"), QStringLiteral("local-shift"), current));
    await(queue->enqueue(QStringLiteral("pos_shift"), QStringLiteral("local-shift"), QStringLiteral("open"),
                         Json::object()));
    backoffice->state().pushResults[QStringLiteral("local-shift")] =
        BackofficeJson{{"status", "processed"}, {"entity_id", 88}};

    // A customer the server already knew under another UUID.
    Json canonical = Json::parse(
        R"({"uuid":"cust-server","name":"Old","addresses":[{"uuid":"a1","address_line_1":"Block 1"}]})");
    Json local = Json::parse(
        R"({"uuid":"cust-local","name":"Mona","addresses":[{"uuid":"a1","address_line_1":"Block 1, new"},{"address_line_1":"Block 9"},{"note":"no identity"}]})");
    await(store->put(QStringLiteral("pos_customers"), QStringLiteral("cust-server"), canonical));
    await(store->put(QStringLiteral("pos_customers"), QStringLiteral("cust-local"), local));
    await(queue->enqueue(QStringLiteral("pos_customer"), QStringLiteral("cust-local"),
                         QStringLiteral("create"), local));
    backoffice->state().pushResults[QStringLiteral("cust-local")] =
        BackofficeJson{{"status", "synced"}, {"entity_id", 5}, {"canonical_entity_uuid", "cust-server"}};

    await(store->put(QStringLiteral("coupon_redemptions"), QStringLiteral("SAVE10::inv-9"), Json::object()));
    await(queue->enqueue(QStringLiteral("coupon_redemption"), QStringLiteral("r-1"), QStringLiteral("create"),
                         Json{{"code", "SAVE10"}, {"invoice_uuid", "inv-9"}}));

    EXPECT_EQ(await(sync->synchronize(false)).pushed, 3);

    EXPECT_EQ((*await(store->get(QStringLiteral("shift"), QStringLiteral("current"))))["shift_id"], "88");
    EXPECT_FALSE(await(store->get(QStringLiteral("shift_history"), QStringLiteral("local-shift"))));
    EXPECT_EQ((*await(store->get(QStringLiteral("shift_history"), QStringLiteral("88"))))["shift_id"], "88");

    EXPECT_FALSE(await(store->get(QStringLiteral("pos_customers"), QStringLiteral("cust-local"))));
    const Json merged = *await(store->get(QStringLiteral("pos_customers"), QStringLiteral("cust-server")));
    EXPECT_EQ(merged["name"], "Mona") << "the local record's keys win";
    EXPECT_EQ(merged["server_id"], "5");
    EXPECT_EQ(merged["addresses"],
              Json::parse(R"([{"uuid":"a1","address_line_1":"Block 1, new"},{"address_line_1":"Block 9"}])"));

    const Json coupon =
        *await(store->get(QStringLiteral("coupon_redemptions"), QStringLiteral("SAVE10::inv-9")));
    EXPECT_EQ(coupon["sync_status"], "synced");
}

TEST_F(SyncPush, AFailedContextReloadIsCountedAndRecordedButNeverRaised) {
    auto withContext = std::make_shared<SyncService>(SyncService::Collaborators{
        api, store, queue, connectivity, std::make_shared<PosBootstrapRepository>(api, store, queue, clock),
        invoices, stock, clock});
    addSale(QStringLiteral("inv-1"));

    EXPECT_EQ(await(withContext->synchronize(false)), (SyncResult{1, 0, 0, 0}));
    EXPECT_TRUE(backoffice->requestsTo("/api/pos/bootstrap").isEmpty()) << "not asked for";

    // The test server knows no store for this device: the reload fails.
    EXPECT_EQ(await(withContext->synchronize()), (SyncResult{0, 0, 1, 0}));
    EXPECT_EQ(backoffice->requestsTo("/api/pos/bootstrap").size(), 1);
    EXPECT_EQ(syncErrors("bootstrap_refresh").size(), 1u);
    EXPECT_EQ(await(store->getMetadata(QStringLiteral("last_bootstrap_refresh_at"))), Json());
    EXPECT_EQ(await(store->getMetadata(QStringLiteral("last_sync_error")))["stage"], "bootstrap_refresh");
}

// A push names the device and register of the stored context as it stands at the push: the copy
// the start has just read is taken as read, and a copy changed since is read again.
TEST_F(SyncPush, APushNamesTheDeviceAndRegisterOfTheStoredContextAsItStandsNow) {
    auto context = std::make_shared<PosBootstrapRepository>(api, store, queue, clock);
    auto withContext = std::make_shared<SyncService>(
        SyncService::Collaborators{api, store, queue, connectivity, context, invoices, stock, clock});
    const auto storeContext = [&](const char* device, const char* registerId) {
        Json record = Json::parse(R"({"user": {"id": 52}, "store": {"id": 1}, "products": [],
            "offline_settings": {"allow_offline_sales": true}, "_cached_at": "2026-01-01T00:00:00.000Z"})");
        record["device"] = Json{{"id", device}};
        record["register"] = Json{{"id", registerId}};
        await(store->put(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey, record));
    };
    storeContext("71", "11");
    ASSERT_TRUE(await(context->loadLocalForStart()));
    addSale(QStringLiteral("inv-1"));
    await(withContext->synchronize(false));
    storeContext("72", "12");
    addSale(QStringLiteral("inv-2"));
    await(withContext->synchronize(false));

    const auto pushes = backoffice->requestsTo("/api/pos/sync/push");
    ASSERT_EQ(pushes.size(), 2);
    EXPECT_EQ(Json::parse(pushes[0].body)["device_id"], 71);
    EXPECT_EQ(Json::parse(pushes[0].body)["register_id"], 11);
    EXPECT_EQ(Json::parse(pushes[1].body)["device_id"], 72) << "changed since the start read it";
    EXPECT_EQ(Json::parse(pushes[1].body)["register_id"], 12);
}

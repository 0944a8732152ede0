#include "features/customers/data/pos_customer_repository.h"
#include "support/failing_offline_store.h"
#include "support/sync_fixture.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {

BackofficeJson change(const char* type, BackofficeJson payload, const char* id = "1") {
    BackofficeJson c = BackofficeJson::object();
    c["entity_type"] = type;
    c["entity_id"] = id;
    c["payload"] = std::move(payload);
    return c;
}

BackofficeJson deletion(const char* type, const char* id) {
    BackofficeJson c = BackofficeJson::object();
    c["entity_type"] = type;
    c["entity_id"] = id;
    c["deleted"] = true;
    return c;
}

} // namespace

class SyncPullTest : public SyncFixture {
protected:
    void cacheContext(Json context) {
        context["_cached_at"] = "2026-12-14T10:00:00.000Z";
        await(store->put(QStringLiteral("bootstrap"), QStringLiteral("active"), context));
    }
    Json context() { return *await(store->get(QStringLiteral("bootstrap"), QStringLiteral("active"))); }
    Json cursor() { return await(store->getMetadata(QStringLiteral("sync_cursor"))); }
    std::vector<BackofficeRequest> pulls() {
        const auto list = backoffice->requestsTo("/api/pos/sync/pull");
        return {list.begin(), list.end()};
    }
};

TEST_F(SyncPullTest, TheCursorGoesWithTheNextPullAndOnlyAWholeReplyMovesIt) {
    backoffice->state().changes.push_back(change("category", {{"id", 1}}));
    EXPECT_EQ(await(sync->synchronize(false)).pulled, 1);
    EXPECT_FALSE(pulls()[0].hasQuery(QStringLiteral("cursor"))) << "no stored cursor: none sent";
    EXPECT_EQ(cursor(), "1");

    backoffice->state().changes.push_back(change("category", {{"id", 2}}, "2"));
    EXPECT_EQ(await(sync->synchronize(false)).pulled, 1);
    EXPECT_EQ(pulls()[1].queryValue(QStringLiteral("cursor")), QStringLiteral("1"));
    EXPECT_EQ(cursor(), "2");

    // A blank cursor is not sent; a reply without one clears it.
    await(store->setMetadata(QStringLiteral("sync_cursor"), "  "));
    BackofficeJson noCursor = BackofficeJson::object();
    noCursor["changes"] = BackofficeJson::array();
    backoffice->script("GET", "/api/pos/sync/pull", TestBackoffice::ok(noCursor));
    await(sync->synchronize(false));
    EXPECT_FALSE(pulls()[2].hasQuery(QStringLiteral("cursor")));
    EXPECT_EQ(cursor(), Json());
}

TEST_F(SyncPullTest, AFailureMidwayKeepsEarlierChangesAndTheOldCursor) {
    await(store->setMetadata(QStringLiteral("sync_cursor"), "0"));
    cacheContext(Json{{"products", "not a list"}});
    backoffice->state().changes =
        BackofficeJson::array({change("category", {{"id", 1}}, "w1"), change("category", {{"id", 2}}, "w2"),
                               change("product", {{"id", 12}})});

    const SyncResult run = await(sync->synchronize(false));

    EXPECT_EQ(run.pulled, 0);
    EXPECT_EQ(run.failed, 1);
    EXPECT_TRUE(await(store->get(QStringLiteral("category"), QStringLiteral("w2"))));
    EXPECT_EQ(cursor(), "0") << "the same changes come again";
    EXPECT_EQ(syncErrors("pull").size(), 1u);
    EXPECT_EQ(await(store->getMetadata(QStringLiteral("last_sync_error")))["stage"], "pull");
}

TEST_F(SyncPullTest, ChangesPatchTheCachedRegisterContext) {
    cacheContext(Json::parse(R"({
        "products": [{"id": "12", "name": "Latte", "price_fils": 500}, "junk"],
        "payment_methods": [{"id": 1, "code": "knet", "name": "KNET"}],
        "store": {"name": "Old", "phone": "123"}})"));
    BackofficeJson customer = change("App\\Models\\PosCustomer", {{"uuid", "c-9"}, {"name", "Mona"}});
    BackofficeJson onlyEntityId = BackofficeJson::object();
    onlyEntityId["entity_type"] = "category";
    onlyEntityId["entity_id"] = 42;
    onlyEntityId["payload"] = {{"id", 42}};
    BackofficeJson textDeleted = change("category", {{"id", 7}}, "7");
    textDeleted["deleted"] = "true";
    backoffice->state().changes = BackofficeJson::array({
        change("product", {{"id", 12}, {"price_fils", 650}}, "12"),
        change("pos_payment_method", {{"id", 9}, {"code", "knet"}, {"name", "K-Net"}}, "9"),
        change("pos_store", {{"name", "New"}}),
        customer,
        onlyEntityId,
        textDeleted,
        BackofficeJson("not an object"),
        change("category", "{\"id\":1}", "json-text"),
    });

    EXPECT_EQ(await(sync->synchronize(false)).pulled, 8) << "every element counts, skipped ones too";

    const Json cached = context();
    EXPECT_EQ(cached["products"], Json::parse(R"([{"id":12,"name":"Latte","price_fils":650}])"))
        << "the element with id \"12\" takes the payload's keys; non-objects are dropped";
    EXPECT_EQ(cached["payment_methods"].size(), 1u) << "a method with a known code is the same method";
    EXPECT_EQ(cached["payment_methods"][0]["name"], "K-Net");
    EXPECT_EQ(cached["store"], Json::parse(R"({"name":"New","phone":"123"})"));
    EXPECT_EQ(cached["_cached_at"], "2026-12-14T10:00:00.000Z") << "untouched keys stay";
    EXPECT_TRUE(await(store->get(QStringLiteral("pos_customers"), QStringLiteral("c-9"))));
    EXPECT_TRUE(await(store->get(QStringLiteral("category"), QStringLiteral("42"))));
    EXPECT_TRUE(await(store->get(QStringLiteral("category"), QStringLiteral("7"))))
        << "only a real true deletes";
    EXPECT_FALSE(await(store->get(QStringLiteral("category"), QStringLiteral("json-text"))));
}

// Pulled records land in the collection named by the server's type: a type naming one of the
// terminal's own collections could overwrite or delete its queue, carts or sales.
TEST_F(SyncPullTest, ChangesAimedAtTheTerminalsOwnCollectionsAreRefused) {
    const auto sale = addSale(QStringLiteral("inv-1"));
    await(store->put(QStringLiteral("carts"), QStringLiteral("active"), Json{{"lines", 3}}));
    await(
        store->put(QStringLiteral("sale_commits"), QStringLiteral("s-1"), Json{{"state", "local_complete"}}));
    await(store->put(QStringLiteral("sale_commits_open"), QStringLiteral("s-2"), Json{{"open", true}}));
    await(store->put(QStringLiteral("invoice_adjustments"), QStringLiteral("a-1"), Json{{"kind", "void"}}));
    await(store->put(QStringLiteral("terminal_charges"), QStringLiteral("s-3:knet:500:1"),
                     Json{{"status", "approved"}}));
    cacheContext(Json{{"device", {{"id", 1}}}});
    backoffice->state().pushResults[QStringLiteral("inv-1")] = BackofficeJson{{"status", "failed"}};
    const struct {
        BackofficeJson change;
        const char* why;
    } cases[] = {
        {change("sync_queue", {{"status", "synced"}}, toStdString(sale.id).c_str()), "the outbound queue"},
        {change("invoices", {{"total_fils", 0}}, "inv-1"), "the invoices"},
        {change("bootstrap", {{"device", nullptr}}, "active"), "the register context"},
        {deletion("carts", "active"), "a deletion of the open cart"},
        {deletion("sale_commits", "s-1"), "a deletion of a commit record"},
        {change("invoices::x", {{"a", 1}}, "y"), "a name that reaches into another collection's keys"},
        {change("conflicts", {{"status", "resolved"}}, "c"), "the conflict records"},
        {deletion("sale_commits_open", "s-2"), "a deletion of an unfinished sale's marker"},
        {deletion("invoice_adjustments", "a-1"), "a deletion of an unfinished void's record"},
        {deletion("terminal_charges", "s-3:knet:500:1"), "a deletion of an approved card charge"},
    };
    for (const auto& c : cases)
        backoffice->state().changes.push_back(c.change);
    backoffice->state().changes.push_back(change("category", {{"id", 1}}, "w"));

    const SyncResult run = await(sync->synchronize(false));

    EXPECT_EQ(run.pulled, static_cast<int>(std::size(cases)) + 1);
    EXPECT_EQ(entry(sale).status, SyncStatus::failed) << cases[0].why;
    EXPECT_EQ(invoice("inv-1")["total_fils"], 1500) << cases[1].why;
    EXPECT_EQ(context()["device"], Json({{"id", 1}})) << cases[2].why;
    EXPECT_TRUE(await(store->get(QStringLiteral("carts"), QStringLiteral("active")))) << cases[3].why;
    EXPECT_TRUE(await(store->get(QStringLiteral("sale_commits"), QStringLiteral("s-1")))) << cases[4].why;
    EXPECT_FALSE(await(store->get(QStringLiteral("invoices"), QStringLiteral("x::y")))) << cases[5].why;
    EXPECT_FALSE(await(store->get(QStringLiteral("conflicts"), QStringLiteral("c")))) << cases[6].why;
    EXPECT_TRUE(await(store->get(QStringLiteral("sale_commits_open"), QStringLiteral("s-2"))))
        << cases[7].why;
    EXPECT_TRUE(await(store->get(QStringLiteral("invoice_adjustments"), QStringLiteral("a-1"))))
        << cases[8].why;
    EXPECT_TRUE(await(store->get(QStringLiteral("terminal_charges"), QStringLiteral("s-3:knet:500:1"))))
        << cases[9].why;
    EXPECT_EQ(syncErrors("pull").size(), std::size(cases));
    EXPECT_TRUE(await(store->get(QStringLiteral("category"), QStringLiteral("w"))))
        << "the rest of the reply applies";
    EXPECT_EQ(cursor(), std::to_string(backoffice->state().changes.size()))
        << "refused changes are not fetched again";
}

// Only the types the terminal keeps are stored, compared as sent: a type that differs from a
// collection of the terminal only by a colon, a blank or its letter case must not reach it.
TEST_F(SyncPullTest, OnlyKnownEntityTypesAreStoredAndNoTypeReachesAnotherCollection) {
    await(store->put(QStringLiteral("local_printers"), QStringLiteral("p-1"), Json{{"name", "Kitchen"}}));
    const struct {
        BackofficeJson change;
        const char* why;
    } refused[] = {
        {change("local_printers:", {{"ip", "10.0.0.9"}}, "x"), "a trailing colon reads as local_printers/:x"},
        {change("invoices:", {{"total_fils", 0}}, "y"), "the same for the invoices"},
        {change("print_jobs:", {{"copies", 99}}, "z"), "and the print jobs"},
        {change("Product", {{"id", 5}}, "5"), "another letter case"},
        {change("product ", {{"id", 6}}, "6"), "a trailing blank"},
        {change("App\\Models\\Product:", {{"id", 7}}, "7"), "a class path with a colon"},
        {change("gadget", {{"id", 8}}, "8"), "a type this terminal does not keep"},
        {deletion("local_printers:", "p-1"), "a deletion through a colon"},
    };
    for (const auto& c : refused)
        backoffice->state().changes.push_back(c.change);
    backoffice->state().changes.push_back(change("App\\Models\\Product", {{"id", 9}}, "9"));
    backoffice->state().changes.push_back(change("product", {{"id", 10}}, "10"));

    const SyncResult run = await(sync->synchronize(false));
    EXPECT_EQ(run.failed, 0);
    EXPECT_EQ(await(store->getAllEntries(QStringLiteral("local_printers"))).size(), 1u);
    EXPECT_TRUE(await(store->get(QStringLiteral("local_printers"), QStringLiteral("p-1")))) << refused[7].why;
    EXPECT_FALSE(await(store->get(QStringLiteral("invoices"), QStringLiteral(":y")))) << refused[1].why;
    EXPECT_TRUE(await(store->getAllEntries(QStringLiteral("print_jobs"))).empty()) << refused[2].why;
    EXPECT_FALSE(await(store->get(QStringLiteral("gadget"), QStringLiteral("8"))));
    EXPECT_EQ(syncErrors("pull").size(), std::size(refused));
    EXPECT_TRUE(await(store->get(QStringLiteral("App\\Models\\Product"), QStringLiteral("9"))));
    EXPECT_TRUE(await(store->get(QStringLiteral("product"), QStringLiteral("10"))));

    // The store itself holds no collection name with a colon, whoever asks.
    EXPECT_THROW(await(store->put(QStringLiteral("local_printers:"), QStringLiteral("x"), Json::object())),
                 OfflineStoreKeyError);
}

TEST_F(SyncPullTest, AChangeWhoseKeyIsTooLongIsSkippedAndLaterPullsGoOn) {
    await(store->setMetadata(QStringLiteral("sync_cursor"), "0"));
    const std::string longId(300, 'k');
    backoffice->state().changes.push_back(change("product", {{"id", 1}}, longId.c_str()));
    BackofficeJson customer = change("pos_customer", {{"uuid", std::string(260, 'c')}}, "c-1");
    backoffice->state().changes.push_back(customer);
    backoffice->state().changes.push_back(change("product", {{"id", 2}}, "2"));

    const SyncResult first = await(sync->synchronize(false));
    EXPECT_EQ(first.failed, 0);
    EXPECT_EQ(first.pulled, 3);
    EXPECT_TRUE(await(store->get(QStringLiteral("product"), QStringLiteral("2"))))
        << "the change after it applies";
    EXPECT_EQ(cursor(), "3") << "the cursor moves past it";
    EXPECT_EQ(syncErrors("pull").size(), 2u) << "each skip is logged with its reason";

    backoffice->state().changes.push_back(change("product", {{"id", 4}}, "4"));
    const SyncResult second = await(sync->synchronize(false));
    EXPECT_EQ(second.failed, 0);
    EXPECT_TRUE(await(store->get(QStringLiteral("product"), QStringLiteral("4"))));
}

TEST_F(SyncPullTest, DeletionsNeverRemoveFinancialRecordsButDoRemoveCatalogueEntries) {
    addSale(QStringLiteral("inv-1"));
    await(sync->synchronize(false));
    cacheContext(Json::parse(R"({"products": [{"id": 12}, {"id": "13"}]})"));
    backoffice->state().changes.push_back(deletion("pos_invoice", "inv-1"));
    backoffice->state().changes.push_back(deletion("product", "12"));

    await(sync->synchronize(false));

    EXPECT_TRUE(await(store->get(QStringLiteral("invoices"), QStringLiteral("inv-1"))));
    const Json conflict =
        *await(store->get(QStringLiteral("conflicts"), QStringLiteral("server-delete:pos_invoice:inv-1")));
    EXPECT_EQ(conflict["reason_code"], "server_requested_financial_record_deletion");
    EXPECT_EQ(conflict["client_payload"]["local_offline_uuid"], "inv-1")
        << "the invoice as this terminal has it";
    EXPECT_EQ(conflict["server_payload"]["deleted"], true);
    EXPECT_EQ(context()["products"], Json::parse(R"([{"id":"13"}])"));
}

TEST_F(SyncPullTest, ServerStockKeepsOfflineSalesSubtracted) {
    Json balance = Json::object();
    balance["stock_key"] = "p1";
    balance["product_id"] = "p1";
    balance["quantity"] = 2;
    balance["server_quantity"] = 10;
    await(store->put(QStringLiteral("local_stock_balances"), QStringLiteral("p1"), balance));
    cacheContext(Json::parse(R"({"products": [{"id": "p1", "stock_quantity": 2},
        {"id": "p2", "selected_variant_id": "v1", "variants": [{"id": "v1", "stock_quantity": 0}]}]})"));
    backoffice->state().changes = BackofficeJson::array({
        change("stock_balance", {{"product_id", "p1"}, {"quantity", 5}}),
        change("stock_balance", {{"product_id", "p2"}, {"product_variant_id", "v1"}, {"quantity", "7.9"}}),
        change("stock_balance", {{"product_id", "p3"}, {"quantity", "lots"}}),
    });

    await(sync->synchronize(false));

    const Json p1 = *await(store->get(QStringLiteral("local_stock_balances"), QStringLiteral("p1")));
    EXPECT_EQ(p1["quantity"], -3) << "2 local + (5 server - 10 server before)";
    EXPECT_EQ(p1["server_quantity"], 5);
    const Json conflict = *await(store->get(QStringLiteral("conflicts"), QStringLiteral("stock-balance:p1")));
    EXPECT_EQ(conflict["reason_code"], "server_stock_below_pending_offline_sales");
    EXPECT_EQ(conflict["client_payload"]["quantity"], 2);

    const Json p2 = *await(store->get(QStringLiteral("local_stock_balances"), QStringLiteral("p2:v1")));
    EXPECT_EQ(p2["quantity"], 7) << "a first figure is taken as it is, truncated";
    EXPECT_FALSE(await(store->get(QStringLiteral("conflicts"), QStringLiteral("stock-balance:p2:v1"))));
    EXPECT_FALSE(await(store->get(QStringLiteral("local_stock_balances"), QStringLiteral("p3"))));

    const Json products = context()["products"];
    EXPECT_EQ(products[0]["stock_quantity"], -3);
    EXPECT_EQ(products[1]["variants"][0]["stock_quantity"], 7);
    EXPECT_EQ(products[1]["stock_quantity"], 7) << "the selected variant's figure shows on the product";
}

TEST_F(SyncPullTest, ConflictsTheServerReportsAreKept) {
    backoffice->state().pullConflicts = BackofficeJson::array({
        BackofficeJson{{"local_offline_uuid", "inv-4"}, {"reason_code", "price"}},
        BackofficeJson{{"id", 31}, {"status", "resolved"}, {"source", "admin"}},
    });
    await(sync->synchronize(false));
    const Json first = *await(store->get(QStringLiteral("conflicts"), QStringLiteral("inv-4")));
    EXPECT_EQ(first["status"], "open");
    EXPECT_EQ(first["source"], "server_pull");
    const Json second = *await(store->get(QStringLiteral("conflicts"), QStringLiteral("31")));
    EXPECT_EQ(second["status"], "resolved") << "given values are kept";
    EXPECT_EQ(second["source"], "admin");
}

// Two registers of one store: a customer saved on the first is in the second's book after its pull,
// and the first keeps its own record as it was.
TEST_F(SyncPullTest, ACustomerSavedOnOneRegisterReachesAnotherAtItsPull) {
    PosCustomerRepository first(store, queue);
    const PosCustomer saved = await(first.save(QStringLiteral("99887766"), QStringLiteral("Sara"),
                                               QStringLiteral("Block 3, Street 5"), QStringLiteral("Home")));
    const SyncResult sent = await(sync->synchronize(false));
    EXPECT_EQ(sent.pushed, 1);
    const std::vector<PosCustomer> own = await(first.all());
    ASSERT_EQ(own.size(), 1u) << "its own customer back from the pull is the same record";
    EXPECT_EQ(own.front().name, "Sara");
    EXPECT_EQ(own.front().addresses.size(), 1u);

    store = std::make_shared<MemoryOfflineStore>(); // the second register
    rebuild();
    await(sync->synchronize(false));
    const std::vector<PosCustomer> book = await(PosCustomerRepository(store, queue).all());
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book.front().uuid, saved.uuid);
    EXPECT_EQ(book.front().name, "Sara");
    EXPECT_EQ(book.front().phone, "99887766");
    ASSERT_EQ(book.front().addresses.size(), 1u);
    EXPECT_EQ(book.front().addresses.front().title, "Home");
    const auto found = await(PosCustomerRepository(store, queue).findByPhone(QStringLiteral("٩٩٨٨٧٧٦٦")));
    ASSERT_TRUE(found.has_value());
}

// A store that edits its prices in the back-office sends thousands of product changes at once: the
// cached context (tens of megabytes with a real catalogue) is read and written once per reply, not
// once per change.
TEST_F(SyncPullTest, AReplyOfManyProductChangesReadsAndWritesTheContextOnce) {
    auto counted = std::make_shared<tpos::testing::FailingOfflineStore>(store);
    store = counted;
    rebuild();
    Json products = Json::array();
    for (int n = 1; n <= 300; ++n)
        products.push_back(Json{{"id", std::to_string(n)}, {"name", "Item"}, {"price_fils", 100}});
    cacheContext(Json{{"products", products}, {"device", {{"id", 7}}}});
    for (int n = 1; n <= 120; ++n) {
        const std::string id = std::to_string(n * 2);
        backoffice->state().changes.push_back(
            change("product", {{"id", n * 2}, {"price_fils", 150}}, id.c_str()));
    }
    backoffice->state().changes.push_back(change("product", {{"id", "new"}, {"name", "New"}}, "new"));
    backoffice->state().changes.push_back(deletion("product", "3"));
    int reads = 0;
    int writes = 0;
    counted->beforeCall = [&](const tpos::testing::StoreCall& call) {
        if (call.collection != QLatin1String("bootstrap")) return;
        if (call.kind == tpos::testing::StoreCall::Kind::get) ++reads;
        if (call.kind == tpos::testing::StoreCall::Kind::put) ++writes;
    };

    EXPECT_EQ(await(sync->synchronize(false)).pulled, 122);

    EXPECT_EQ(writes, 1) << "one write for the whole reply";
    EXPECT_LE(reads, 3) << "the run's own look at the device, the reply's read, the check before the write";
    counted->beforeCall = nullptr;
    const Json cached = context()["products"];
    ASSERT_EQ(cached.size(), 300u);
    EXPECT_EQ(cached[0], Json::parse(R"({"id":"1","name":"Item","price_fils":100})"));
    EXPECT_EQ(cached[1], Json::parse(R"({"id":2,"name":"Item","price_fils":150})")) << "merged in place";
    EXPECT_EQ(cached[2]["id"], 4) << "3 was deleted";
    EXPECT_EQ(cached[299], Json::parse(R"({"id":"new","name":"New"})")) << "a new product goes last";
    EXPECT_EQ(context()["device"]["id"], 7) << "the rest of the context stays";
}

// The till keeps working while a reply is applied: something else that writes the context meanwhile
// (a catalogue refresh, the daily inventory) keeps its write, and the reply's changes go over it.
TEST_F(SyncPullTest, AContextWrittenByOthersWhileAReplyIsAppliedKeepsBothWrites) {
    auto counted = std::make_shared<tpos::testing::FailingOfflineStore>(store);
    store = counted;
    rebuild();
    cacheContext(Json::parse(R"({"products":[{"id":"1","price_fils":100},{"id":"2","price_fils":200}],
        "store":{"name":"Old"}})"));
    backoffice->state().changes = BackofficeJson::array(
        {change("product", {{"id", "1"}, {"price_fils", 110}}, "1"), change("category", {{"id", 5}}, "5"),
         change("product", {{"id", "2"}, {"price_fils", 220}}, "2")});
    bool written = false;
    counted->beforeCall = [&](const tpos::testing::StoreCall& call) {
        if (written || call.kind != tpos::testing::StoreCall::Kind::put ||
            call.collection != QLatin1String("category"))
            return;
        written = true; // another writer, between two of the reply's changes
        Json refreshed = *await(counted->inner().get(QStringLiteral("bootstrap"), QStringLiteral("active")));
        refreshed["store"]["name"] = "Refreshed";
        refreshed["products"].push_back(Json{{"id", "3"}, {"price_fils", 300}});
        await(counted->inner().put(QStringLiteral("bootstrap"), QStringLiteral("active"), refreshed));
    };

    EXPECT_EQ(await(sync->synchronize(false)).failed, 0);

    ASSERT_TRUE(written);
    const Json cached = context();
    EXPECT_EQ(cached["store"]["name"], "Refreshed");
    EXPECT_EQ(cached["products"], Json::parse(R"([{"id":"1","price_fils":110},{"id":"2","price_fils":220},
        {"id":"3","price_fils":300}])"));
    EXPECT_EQ(cached["categories"], Json::parse(R"([{"id":5}])"));
}

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_database.h"
#include "core/storage/secure_store.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "features/register/models/pos_context_validation.h"
#include "features/sync/data/unsynced_local_work.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tpos;

namespace {
const QString deviceCode = QStringLiteral("pos-test-device");
const UtcTime now = UtcTime::parse(QStringLiteral("2026-12-14T10:00:00Z")).value();
} // namespace

// The demo store with this terminal provisioned on its main register (id 11).
class PosBootstrapRepositoryTest : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        api = signedInDemoClient();
        linkTerminalToDemoRegister(*store, deviceCode);
        repository = makeRepository(api);
    }

    std::shared_ptr<PosBootstrapRepository> makeRepository(std::shared_ptr<ApiClient> client) {
        PosBootstrapRepository::Hooks hooks;
        hooks.prefetchImages = [this](QStringList urls) { prefetched.append(urls); };
        hooks.seedStock = [this](PosBootstrap record) -> QCoro::Task<> {
            seededProducts = record.products.size();
            co_return;
        };
        hooks.unsyncedWork = [this]() -> QCoro::Task<int> {
            const UnsyncedLocalWork work = co_await UnsyncedLocalWork::count(store);
            co_return work.total();
        };
        return std::make_shared<PosBootstrapRepository>(
            client, store, queue, clock, [] { return QStringLiteral("u-1"); }, hooks);
    }

    // A repository whose server cannot be reached.
    std::shared_ptr<PosBootstrapRepository> offlineRepository() {
        return makeRepository(std::shared_ptr<ApiClient>(makeClient(closedPortUrl())));
    }

    std::optional<Json> stored(const QString& collection, const QString& key) {
        return await(store->get(collection, key));
    }

    std::shared_ptr<OfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<OfflineQueue> queue = std::make_shared<OfflineQueue>(store);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(now);
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<PosBootstrapRepository> repository;
    QStringList prefetched;
    qsizetype seededProducts = -1;
};

TEST_F(PosBootstrapRepositoryTest, ServerRecordIsStoredWithItsStaffModifiersAndRegisterHeaders) {
    backoffice->state().products[1]["modifier_groups"] =
        BackofficeJson::parse(R"([{"id":1,"name":"Sugar"},{"id":2,"name":"Off","is_active":false},"junk"])");
    const PosBootstrap record = await(repository->load());
    EXPECT_EQ(record.device.id, "71");
    EXPECT_EQ(record.posRegister.id, "11");
    EXPECT_TRUE(contextValidation(record).isValid());

    const BackofficeRequest sent = backoffice->lastRequest();
    EXPECT_EQ(sent.header("X-Device-Code"), deviceCode.toUtf8()) << "the stored device code goes out first";

    const Json active = stored(QStringLiteral("bootstrap"), QStringLiteral("active")).value();
    EXPECT_EQ(active["_cached_at"], "2026-12-14T10:00:00.000Z");
    EXPECT_EQ(active["store"]["id"], 1);
    for (const auto& [key, value] : {std::pair{"pos_device_id", "71"}, std::pair{"pos_register_id", "11"}}) {
        EXPECT_EQ(await(store->getMetadata(QString::fromLatin1(key))), value) << key;
    }
    EXPECT_TRUE(stored(QStringLiteral("employees"), QStringLiteral("52")).has_value()) << "staff cached";
    const Json modifiers = stored(QStringLiteral("product_modifiers"), QStringLiteral("32")).value();
    EXPECT_EQ(modifiers["groups"].size(), 1u) << "only active groups are offered; non-objects dropped";
    EXPECT_EQ(stored(QStringLiteral("product_modifiers"), QStringLiteral("31")).value()["groups"],
              Json::array());
    EXPECT_GT(seededProducts, 0) << "stock is seeded from every stored copy";
    EXPECT_TRUE(prefetched.isEmpty()) << "pictures are fetched ahead only for restaurant registers";

    // Every later request carries the register context.
    await(api->validatePosContext());
    const BackofficeRequest next = backoffice->lastRequest();
    EXPECT_EQ(next.header("X-Store-Id"), "1");
    EXPECT_EQ(next.header("X-Device-Id"), "71");
    EXPECT_EQ(next.header("X-Register-Id"), "11");
}

TEST_F(PosBootstrapRepositoryTest, UnreachableServerFallsBackToTheStoredCopyOnlyForTransientFailures) {
    await(repository->load());
    QStringList log;
    AppLogger::setSink([&](const QString& line) { log << line; });
    struct Case {
        int status;
        bool fallsBack;
        const char* why;
    };
    const Case cases[] = {
        {503, true, "server errors use the stored copy"},
        {500, true, "the lowest server error too"},
        {404, true, "a missing route or context uses the stored copy"},
        {403, false, "a refusal is raised although a valid copy exists"},
        {422, false, "a validation answer is raised"},
        {401, false, "an expired sign-in is raised"},
    };
    for (const Case& c : cases) {
        log.clear();
        backoffice->script("GET", QStringLiteral("/api/pos/bootstrap"),
                           TestBackoffice::fail(c.status, QStringLiteral("x"), QStringLiteral("refused")));
        const auto error = failureOf(repository->load());
        EXPECT_EQ(!error.has_value(), c.fallsBack) << c.status << ": " << c.why;
        const QStringList lines = log.filter(QStringLiteral("bootstrap.remote_failed type="));
        ASSERT_EQ(lines.size(), 1) << c.status;
        EXPECT_TRUE(lines.first().contains(QStringLiteral(" status=%1 ").arg(c.status)))
            << lines.first().toStdString();
    }
    AppLogger::setSink(nullptr);

    const PosBootstrap offline = await(offlineRepository()->load());
    EXPECT_EQ(offline.posRegister.id, "11") << "no connection at all: the stored copy";
}

TEST_F(PosBootstrapRepositoryTest, NothingStoredAndNoServerRaisesTheOfflineError) {
    const auto error = failureOf(offlineRepository()->load());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->type(), AppExceptionType::offline);
    EXPECT_FALSE(stored(QStringLiteral("bootstrap"), QStringLiteral("active")));
}

TEST_F(PosBootstrapRepositoryTest, AReplyWithoutAProductListNamesItsFaultAndStoresNothing) {
    // The reply is read into rows on a worker: its failure must come back as it was raised there.
    backoffice->state().products = BackofficeJson::object({{"1", BackofficeJson::object({{"id", 1}})}});
    QString shown;
    try {
        await(repository->load());
    } catch (const std::exception& error) {
        shown = errorDisplayText(error);
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("\"products\""))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("not a list"))) << shown.toStdString();
    EXPECT_FALSE(stored(QStringLiteral("bootstrap"), QStringLiteral("active")));
}

TEST_F(PosBootstrapRepositoryTest, AnotherStoreClearsLocalDataOnlyWhenNothingIsWaitingToBeSent) {
    await(repository->load());
    await(store->put(QStringLiteral("invoices"), QStringLiteral("inv-1"), Json::object()));
    auto& server = backoffice->state();

    // The same store, seen once without its uuid and once with it, is one store.
    Json copy = stored(QStringLiteral("bootstrap"), QStringLiteral("active")).value();
    copy["store"].erase("uuid");
    await(store->put(QStringLiteral("bootstrap"), QStringLiteral("active"), copy));
    await(repository->load());
    EXPECT_TRUE(stored(QStringLiteral("invoices"), QStringLiteral("inv-1"))) << "same id, one uuid missing";

    // Another store while a sale waits in the queue: refused, nothing touched.
    await(queue->enqueue(QStringLiteral("pos_invoice"), QStringLiteral("inv-1"), QStringLiteral("create"),
                         Json::object()));
    server.store["uuid"] = "11111111-2222-4333-8444-555555555555";
    const auto refused = failureOf(repository->load());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), "store_switch_unsynced_queue");
    EXPECT_EQ(refused->type(), AppExceptionType::conflict);
    EXPECT_TRUE(stored(QStringLiteral("invoices"), QStringLiteral("inv-1"))) << "the unsent sale survives";
    EXPECT_EQ(await(queue->all()).size(), 1u);
    EXPECT_EQ(stored(QStringLiteral("bootstrap"), QStringLiteral("active")).value()["store"]["uuid"],
              "6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f")
        << "the old context stays";

    // Once the server has the sale, the switch clears the old store's data.
    OfflineQueueEntry sent = await(queue->all()).front();
    await(queue->update(sent.copyWith(SyncStatus::synced)));
    const PosBootstrap switched = await(repository->load());
    EXPECT_EQ(switched.store["uuid"], "11111111-2222-4333-8444-555555555555");
    EXPECT_FALSE(stored(QStringLiteral("invoices"), QStringLiteral("inv-1")));
    EXPECT_TRUE(await(queue->all()).empty()) << "the queue index follows the cleared store";
    EXPECT_TRUE(stored(QStringLiteral("bootstrap"), QStringLiteral("active"))) << "the new context is stored";
}

TEST_F(PosBootstrapRepositoryTest, AnotherStoreIsRefusedWhileAnythingNeverQueuedIsHeld) {
    await(repository->load());
    auto& server = backoffice->state();
    server.store["uuid"] = "11111111-2222-4333-8444-555555555555";
    struct Case {
        const char* collection;
        const char* key;
        const char* record;
        const char* why;
    };
    const Case cases[] = {
        {"pos_customers", "c-1", R"({"uuid":"c-1","phone":"+96550000001","queue_pending":"create"})",
         "a customer whose queue entry is still owed"},
        {"inventory_adjustments_open", "adj-1", R"({"adjustment":{"id":"adj-1"},"context_updated":false})",
         "an inventory adjustment in progress"},
        {"sale_commits_open", "session-1", R"({"cart_session_id":"session-1"})",
         "a sale stopped before its queue entry"},
        {"invoice_adjustments", "void-1", R"({"id":"void-1"})", "a void stopped half-way"},
    };
    for (const Case& c : cases) {
        await(
            store->put(QString::fromLatin1(c.collection), QString::fromLatin1(c.key), Json::parse(c.record)));
        const auto refused = failureOf(repository->load());
        ASSERT_TRUE(refused) << c.why;
        EXPECT_EQ(refused->code(), "store_switch_unsynced_queue") << c.why;
        EXPECT_TRUE(stored(QString::fromLatin1(c.collection), QString::fromLatin1(c.key)))
            << c.why << " survives";
        await(store->remove(QString::fromLatin1(c.collection), QString::fromLatin1(c.key)));
    }
    // A customer whose entry was queued (no mark) does not hold the switch back.
    await(store->put(QStringLiteral("pos_customers"), QStringLiteral("c-2"),
                     Json::parse(R"({"uuid":"c-2","phone":"+96550000002"})")));
    EXPECT_EQ(await(repository->load()).store["uuid"], "11111111-2222-4333-8444-555555555555");
}

TEST_F(PosBootstrapRepositoryTest, AStoredCopyIsCheckedBeforeAnOfflineStart) {
    await(repository->load());
    const Json good = stored(QStringLiteral("bootstrap"), QStringLiteral("active")).value();
    struct Case {
        std::function<void(Json&)> change;
        const char* message; // empty: accepted
        const char* why;
    };
    const Case cases[] = {
        {[](Json&) {}, "", "a fresh copy"},
        {[](Json& j) { j["_cached_at"] = "2025-12-14T10:00:00Z"; }, "", "a year old is still accepted"},
        {[](Json& j) { j.erase("_cached_at"); }, "نسخة نقطة البيع المحلية قديمة وتحتاج اتصالًا بالخادم.",
         "no saving time"},
        {[](Json& j) { j["_cached_at"] = "2026-12-14T10:01:00Z"; },
         "وقت نسخة التشغيل المحلية غير صالح. اتصل بالخادم لتحديث الجهاز.", "one minute in the future"},
        {[](Json& j) { j["offline_settings"]["allow_offline_sales"] = false; },
         "البيع دون اتصال غير مسموح لهذا الجهاز.", "offline sales not allowed"},
        {[](Json& j) { j["device"] = Json::object(); }, "الجهاز غير معتمد لنقطة البيع.", "no device"},
        {[](Json& j) { j["register"] = Json::object(); }, "لم يتم اختيار سجل نقطة بيع صالح.", "no register"},
    };
    for (const Case& c : cases) {
        Json copy = good;
        c.change(copy);
        await(store->put(QStringLiteral("bootstrap"), QStringLiteral("active"), copy));
        const auto error = failureOf(repository->loadLocal());
        EXPECT_EQ(error ? error->message() : QString(), QString::fromUtf8(c.message)) << c.why;
    }
}

TEST(PosBootstrapValidation, FreshRecordsAreRefusedForTheFirstFailedCheck) {
    const Json base = Json::parse(R"({"user":{"id":1,"status":"active"},"store":{"id":1,"status":"active"},
        "permissions":["pos.sell"]})");
    struct Case {
        std::function<void(Json&)> change;
        std::optional<AppExceptionType> type;
        const char* why;
    };
    const Case cases[] = {
        {[](Json&) {}, std::nullopt, "a complete record"},
        {[](Json& j) { j["store"]["id"] = " null "; }, AppExceptionType::invalidResponse, "store id of null"},
        {[](Json& j) { j["user"] = Json::parse(R"({"phone_e164":"+965"})"); }, std::nullopt,
         "a phone is identity enough"},
        {[](Json& j) { j["user"] = Json::object(); }, AppExceptionType::invalidResponse, "no user identity"},
        {[](Json& j) { j["user"]["status"] = "Suspended"; }, AppExceptionType::forbidden,
         "the status is lower-cased"},
        {[](Json& j) { j["user"]["status"] = " suspended"; }, std::nullopt, "but not trimmed"},
        {[](Json& j) { j["store"]["status"] = "rejected"; }, AppExceptionType::forbidden, "a rejected store"},
        {[](Json& j) { j["permissions"] = Json::array({"reports.view"}); }, AppExceptionType::forbidden,
         "only other permissions"},
        {[](Json& j) { j["permissions"] = Json::array(); }, std::nullopt, "no permission list at all"},
        {[](Json& j) { j["permissions"] = Json::array({"*"}); }, std::nullopt, "every permission"},
        {[](Json& j) { j["device"] = Json::object(); }, std::nullopt,
         "a fresh record need not name a device"},
    };
    for (const Case& c : cases) {
        Json raw = base;
        c.change(raw);
        std::optional<AppExceptionType> type;
        try {
            validatePosBootstrap(PosBootstrap::fromJson(raw), raw, false, now);
        } catch (const AppException& error) {
            type = error.type();
        }
        EXPECT_EQ(type, c.type) << c.why;
    }
}

TEST_F(PosBootstrapRepositoryTest, TheSignedInAccountKeepsItsOwnCopy) {
    await(store->setMetadata(QStringLiteral("active_employee_phone"), Json("+96550001234")));
    await(repository->load());
    EXPECT_TRUE(stored(QStringLiteral("bootstrap"), QStringLiteral("employee_+96550001234")));

    const Json before = stored(QStringLiteral("bootstrap"), QStringLiteral("active")).value();
    await(repository->restoreEmployeeBootstrap(QStringLiteral("+96599999999")));
    EXPECT_EQ(stored(QStringLiteral("bootstrap"), QStringLiteral("active")), before)
        << "an account without its own copy leaves the active one";
    EXPECT_EQ(await(store->getMetadata(QStringLiteral("active_employee_phone"))), "+96599999999");

    Json other = before;
    other["store"]["name"] = "other";
    await(store->put(QStringLiteral("bootstrap"), QStringLiteral("employee_+96550001234"), other));
    await(repository->restoreEmployeeBootstrap(QStringLiteral("+96550001234")));
    EXPECT_EQ(stored(QStringLiteral("bootstrap"), QStringLiteral("active")), other);
}

TEST_F(PosBootstrapRepositoryTest, RestaurantRegistersFetchTheirPicturesAhead) {
    backoffice->state().posMode = "restaurant_cafe";
    backoffice->state().products[0]["image_url"] = "https://cdn.example.com/coffee.png";
    await(repository->load());
    EXPECT_TRUE(prefetched.contains(QStringLiteral("https://cdn.example.com/coffee.png")));
}

TEST(PosContextValidationTest, EachMissingPartHasItsCodeAndText) {
    struct Case {
        const char* json;
        QStringList errors;
        const char* english;
        const char* why;
    };
    const Case cases[] = {
        {R"({"store":{"id":1},"device":{"id":7},"register":{"code":"R1"}})",
         {},
         "POS context is ready",
         "a register known by its code"},
        {R"({"store":{},"device":{},"register":{}})",
         {"missing_store_context", "missing_device_context", "missing_register_context"},
         "No valid store context for this device.",
         "nothing"},
        {R"({"store":{"id":1},"device":{"device_code":"D"},"register":{"code":"   "}})",
         {"missing_register_context"},
         "A register/cashier must be selected before selling.",
         "a register code of spaces"},
        {R"({"store":{"id":1},"register":{"id":3}})",
         {"missing_device_context"},
         "This device must be linked before selling.",
         "no device"},
    };
    for (const Case& c : cases) {
        const PosContextValidation validation =
            contextValidation(PosBootstrap::fromJson(Json::parse(c.json)));
        EXPECT_EQ(validation.errors(), c.errors) << c.why;
        EXPECT_EQ(validation.englishMessage(), QString::fromUtf8(c.english)) << c.why;
        EXPECT_EQ(validation.isValid(), c.errors.isEmpty()) << c.why;
    }
    EXPECT_EQ(PosContextValidation{}.arabicMessage(), QStringLiteral("لا يوجد سياق متجر صالح لهذا الجهاز."));
}

// With a real catalogue the stored context is tens of megabytes and reading it costs more than the
// rest of a start, which reads it before and after its synchronisation: an unchanged copy is read
// once, a changed one again.
TEST_F(PosBootstrapRepositoryTest, AnUnchangedStoredCopyIsReadOnce) {
    await(repository->load());
    const auto firstSearchText = [&] {
        const std::optional<PosBootstrap> local = await(repository->loadLocal());
        return local && !local->products.isEmpty() ? local->products.first().searchUtf8().data() : nullptr;
    };
    const char* first = firstSearchText();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(firstSearchText(), first) << "the same catalogue: not read again";

    Json changed = stored(QStringLiteral("bootstrap"), QStringLiteral("active")).value();
    changed["store"]["name"] = "Renamed";
    await(store->put(QStringLiteral("bootstrap"), QStringLiteral("active"), changed));
    EXPECT_NE(firstSearchText(), first) << "a changed copy is read again";
    EXPECT_EQ(await(repository->loadLocal())->store["name"], "Renamed");
}

// The account's own copy is a note that the active copy is its, not a second copy of a catalogue
// of tens of megabytes; restoring it keeps the active copy with whatever was patched into it since.
TEST_F(PosBootstrapRepositoryTest, TheSignedInAccountsCopyIsWrittenOnce) {
    const QString phone = QStringLiteral("+96550001234");
    await(store->setMetadata(QStringLiteral("active_employee_phone"), Json(phone)));
    await(repository->load());
    const std::optional<std::string> own =
        await(store->getText(QStringLiteral("bootstrap"), QStringLiteral("employee_") + phone));
    ASSERT_TRUE(own);
    const std::string active =
        await(store->getText(QStringLiteral("bootstrap"), QStringLiteral("active"))).value();
    EXPECT_LT(own->size(), 256u) << "not the whole context again (" << active.size() << " bytes)";

    Json patched = Json::parse(active);
    patched["store"]["name"] = "patched by a pull";
    await(store->put(QStringLiteral("bootstrap"), QStringLiteral("active"), patched));
    await(repository->restoreEmployeeBootstrap(phone));
    const std::optional<PosBootstrap> restored = await(repository->loadLocal());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->store["name"], "patched by a pull");
}

// A reload rewrites only the modifier entries whose groups changed: the others keep their entry.
TEST_F(PosBootstrapRepositoryTest, AReloadRewritesOnlyTheModifierGroupsThatChanged) {
    backoffice->state().products[1]["modifier_groups"] =
        BackofficeJson::parse(R"([{"id":1,"name":"Sugar"}])");
    await(repository->load());
    const Json first31 = stored(QStringLiteral("product_modifiers"), QStringLiteral("31")).value();
    backoffice->state().products[1]["modifier_groups"] =
        BackofficeJson::parse(R"([{"id":1,"name":"Sugar"},{"id":3,"name":"Milk"}])");
    await(repository->load());
    EXPECT_EQ(stored(QStringLiteral("product_modifiers"), QStringLiteral("31")), first31) << "unchanged";
    const Json changed = stored(QStringLiteral("product_modifiers"), QStringLiteral("32")).value();
    EXPECT_EQ(changed["groups"].size(), 2u);
}

namespace {

// A context as the server sends it, with `count` products of two variants each (Arabic and English
// names), stored as the terminal stores it, plus rows the terminal never writes itself.
Json storedContextWithCatalogue(int count) {
    Json reply = Json::parse(R"({"store":{"id":"s-1","name":"Main"},"user":{"id":"u-1"},
        "device":{"id":71,"device_code":"pos-test-device"},"register":{"id":11,"register_code":"R1"},
        "offline_settings":{"allow_offline_sales":true},"categories":[{"id":"c-1","name":"Drinks"}]})");
    Json products = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        Json variants = Json::array();
        for (const char* size : {"S", "L"}) {
            variants.push_back({{"id", n + size},
                                {"name", size},
                                {"name_ar", std::string("مقاس ") + size},
                                {"price_fils", size[0] == 'S' ? 500 : 750},
                                {"barcode", "7281" + n + size}});
        }
        products.push_back({{"id", i + 1},
                            {"name", "Product " + n},
                            {"name_ar", "منتج " + n},
                            {"price", "0.500"},
                            {"category_id", "c-1"},
                            {"sku", "SKU-" + n},
                            {"stock_quantity", i % 7},
                            {"variants", std::move(variants)}});
    }
    reply["products"] = std::move(products);
    Json stored = PosBootstrap::fromJson(reply).toJson();
    stored["products"].push_back(Json::parse(R"({"name":"Loose tea","id":"loose","price":"1.250"})"));
    stored["products"].push_back(Json::parse(R"({"id":"quoted","name":"Tea \"Royal\"","price_fils":900})"));
    stored["_cached_at"] = "2026-12-14T09:00:00.000Z";
    return stored;
}

} // namespace

// The stored copy on the real encrypted boxes, read back after a restart as a start reads it: the
// record the decoder gives for the same text. A product nested beyond a stored record's depth
// refuses the copy with the reason and leaves it where it is.
namespace {

// The boxes, counting the records copied out of them as text.
class TextCopyCountingStore final : public OfflineStore {
public:
    explicit TextCopyCountingStore(std::shared_ptr<OfflineStore> inner) : _inner(std::move(inner)) {}
    int textCopies = 0;

    QCoro::Task<std::optional<Json>> get(QString c, QString k) override { return _inner->get(c, k); }
    QCoro::Task<> put(QString c, QString k, Json r) override { return _inner->put(c, k, std::move(r)); }
    QCoro::Task<std::optional<std::string>> getText(QString c, QString k) override {
        ++textCopies;
        return _inner->getText(c, k);
    }
    QCoro::Task<> putText(QString c, QString k, std::string t) override {
        return _inner->putText(c, k, std::move(t));
    }
    QCoro::Task<bool> replaceText(QString c, QString k, std::optional<std::string> e,
                                  std::string t) override {
        return _inner->replaceText(c, k, std::move(e), std::move(t));
    }
    QCoro::Task<> writeText(QString c, QString k, std::string t) override {
        return _inner->writeText(c, k, std::move(t));
    }
    QCoro::Task<> remove(QString c, QString k) override { return _inner->remove(c, k); }
    QCoro::Task<std::vector<OfflineStoreEntry>> getAllEntries(QString c) override {
        return _inner->getAllEntries(c);
    }
    QCoro::Task<> visitTexts(QString c, TextVisitor v) override {
        return _inner->visitTexts(c, std::move(v));
    }
    QCoro::Task<TextSnapshot> snapshotTexts(QString c) override { return _inner->snapshotTexts(c); }
    QCoro::Task<Json> getMetadata(QString k) override { return _inner->getMetadata(k); }
    QCoro::Task<> setMetadata(QString k, Json v) override { return _inner->setMetadata(k, std::move(v)); }
    QCoro::Task<> clearAll() override { return _inner->clearAll(); }
    QCoro::Task<> flush() override { return _inner->flush(); }

private:
    std::shared_ptr<OfflineStore> _inner;
};

} // namespace

// A start reads the stored context before and after its synchronisation, and the page reads it
// again: on the boxes an unchanged copy is compared where it lies, not copied out again (tens of
// megabytes of fresh memory a copy); a changed one is copied and read anew.
TEST_F(PosBootstrapRepositoryTest, AnUnchangedStoredCopyOnTheBoxesIsNotCopiedOutAgain) {
    QTemporaryDir dir;
    MemorySecureStore secure;
    auto boxes = std::make_shared<TextCopyCountingStore>(
        std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path()))));
    Json context = storedContextWithCatalogue(50);
    await(boxes->putText(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey,
                         context.dump()));
    await(boxes->putText(PosBootstrapRepository::collection, QStringLiteral("employee_+96550001234"),
                         R"({"phone":"+96550001234"})"));
    const auto repository =
        std::make_shared<PosBootstrapRepository>(std::shared_ptr<ApiClient>(makeClient(closedPortUrl())),
                                                 boxes, std::make_shared<OfflineQueue>(boxes), clock);

    const std::optional<StoredPosContext> first = await(repository->loadLocalForStart());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(boxes->textCopies, 1);
    for (int read = 0; read < 3; ++read) {
        const std::optional<StoredPosContext> again = await(repository->loadLocalForStart());
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->record, first->record);
    }
    EXPECT_EQ(boxes->textCopies, 1) << "an unchanged copy is compared where it lies";

    context["store"]["name"] = "Renamed";
    await(boxes->putText(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey,
                         context.dump()));
    const std::optional<StoredPosContext> changed = await(repository->loadLocalForStart());
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->record.store["name"], "Renamed");
    EXPECT_EQ(boxes->textCopies, 2);

    await(boxes->remove(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey));
    EXPECT_FALSE(await(repository->loadLocalForStart()).has_value()) << "a removed copy is gone";
}

TEST_F(PosBootstrapRepositoryTest, AStoredCopyOnTheBoxesReadsBackAsTheDecoderReadsTheSameText) {
    QTemporaryDir dir;
    MemorySecureStore secure;
    const auto openBoxes = [&] {
        return std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
    };
    const auto startRepository = [this](std::shared_ptr<OfflineStore> boxes) {
        return std::make_shared<PosBootstrapRepository>(
            std::shared_ptr<ApiClient>(makeClient(closedPortUrl())), boxes,
            std::make_shared<OfflineQueue>(boxes), clock);
    };
    const std::string text = storedContextWithCatalogue(300).dump();
    std::string deep = text;
    std::string nested;
    for (int i = 0; i < 300; ++i)
        nested += "[";
    for (int i = 0; i < 300; ++i)
        nested += "]";
    deep.insert(deep.find("\"products\":[") + 12, R"({"id":"deep","tags":)" + nested + "},");
    {
        auto first = openBoxes();
        await(first->putText(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey, text));
        await(first->flush());
    }

    auto boxes = openBoxes();
    const std::optional<StoredPosContext> read = await(startRepository(boxes)->loadLocalForStart());
    ASSERT_TRUE(read.has_value());
    const PosBootstrap decoded = PosBootstrap::fromJson(Json::parse(text));
    ASSERT_EQ(decoded.products.size(), 602);
    EXPECT_EQ(read->record, decoded);
    EXPECT_FALSE(read->offlineRefusal.has_value());

    await(boxes->putText(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey, deep));
    await(boxes->flush());
    boxes.reset();
    boxes = openBoxes();
    try {
        await(startRepository(boxes)->loadLocalForStart());
        ADD_FAILURE() << "a product nested 300 levels was read";
    } catch (const OfflineStoreFormatError& error) {
        EXPECT_NE(std::string(error.what()).find("stored record bootstrap::active"), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("nested deeper than"), std::string::npos) << error.what();
    }
    EXPECT_EQ(await(boxes->getText(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey)),
              deep)
        << "the refused copy stays as it was";
}

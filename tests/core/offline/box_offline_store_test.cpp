#include "core/errors/app_logger.h"
#include "core/offline/box/box.h"
#include "core/offline/box/box_file_system.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/memory_offline_store.h"
#include "core/offline/offline_queue.h"
#include "core/offline/offline_queue_readers.h"
#include "core/storage/secure_store.h"
#include "core/utils/background_task.h"
#include "support/async_test.h"
#include "support/worker_gate.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

using namespace tpos;

class BoxOfflineStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<BoxOfflineStore> openStore() {
        return std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
    }
    QTemporaryDir dir;
    MemorySecureStore secure;
};

TEST_F(BoxOfflineStoreTest, GetPutRemoveInKeyOrder) {
    auto store = openStore();
    EXPECT_FALSE(await(store->get("invoices", "x")).has_value());
    EXPECT_TRUE(await(store->getAll("nothing")).empty());

    for (const char* key : {"9", "10", "2"})
        await(store->put("invoices", key, Json{{"k", key}}));
    await(store->put("invoices", "9", Json{{"k", "nine"}}));
    await(store->put("invoices_other", "1", Json::object())); // shares the "invoices" letters, not the prefix
    std::vector<QString> keys;
    for (const auto& entry : await(store->getAllEntries("invoices")))
        keys.push_back(entry.key);
    EXPECT_EQ(keys, (std::vector<QString>{"10", "2", "9"})) << "ascending key text, not insertion order";
    EXPECT_EQ(await(store->get("invoices", "9"))->at("k"), "nine");

    await(store->put("c", "a::b", Json{{"v", 1}}));
    EXPECT_EQ(await(store->getAllEntries("c")).at(0).key, QStringLiteral("a::b"))
        << "keys holding :: come back whole";

    await(store->remove("invoices", "2"));
    await(store->remove("invoices", "never"));
    EXPECT_EQ(await(store->getAll("invoices")).size(), 2u);
}

TEST_F(BoxOfflineStoreTest, OnlySyncQueueGoesToTheQueueBox) {
    auto store = openStore();
    await(store->put("sync_queue", "e1", Json{{"id", "e1"}}));
    await(store->put("Sync_Queue", "e2", Json{{"id", "e2"}}));
    auto& database = store->database();
    EXPECT_TRUE(database.queue().contains(BoxKey::ofText("sync_queue::e1")));
    EXPECT_TRUE(database.entities().contains(BoxKey::ofText("Sync_Queue::e2")));
    EXPECT_EQ(database.entities().getText(BoxKey::ofText("Sync_Queue::e2")), R"({"id":"e2"})")
        << "compact JSON text";
}

TEST_F(BoxOfflineStoreTest, StoredRecordsThatAreNotObjectsOrNotJson) {
    auto store = openStore();
    auto& entities = store->database().entities();
    entities.put(BoxKey::ofText("c::list"), "[1,2]");
    entities.put(BoxKey::ofText("c::number"), 5);
    await(store->put("c", "ok", Json{{"a", 1}}));
    EXPECT_THROW(await(store->get("c", "list")), OfflineStoreFormatError) << "valid JSON, not an object";
    EXPECT_FALSE(await(store->get("c", "number")).has_value()) << "not a text";
    EXPECT_EQ(await(store->getAll("c")).size(), 1u) << "listing skips what is not a record";
    entities.put(BoxKey::ofText("c::broken"), "{not json");
    EXPECT_THROW(await(store->getAll("c")), OfflineStoreFormatError);
    EXPECT_THROW(await(store->put("c", "bad", Json{{"t", std::string("\xFF")}})), OfflineStoreFormatError)
        << "no JSON form: nothing written";
    EXPECT_FALSE(entities.contains(BoxKey::ofText("c::bad")));
}

// A record read back is text like any other: one nested beyond the stored limit is refused with
// its key, and stays in the box as it was; records that wrap outside values a little deeper read.
TEST_F(BoxOfflineStoreTest, StoredRecordsNestedTooDeeplyAreRefused) {
    auto store = openStore();
    auto& entities = store->database().entities();
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    entities.put(BoxKey::ofText("c::deep"), Json("{\"lines\":" + deep + "}"));
    try {
        await(store->get("c", "deep"));
        ADD_FAILURE() << "the nested record was read";
    } catch (const OfflineStoreFormatError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "stored record c::deep is not valid JSON: JSON nested deeper than 200 levels");
    }
    EXPECT_THROW(await(store->getAll("c")), OfflineStoreFormatError);
    EXPECT_TRUE(entities.getText(BoxKey::ofText("c::deep")).has_value()) << "nothing is removed";

    const std::string wrapped = std::string(150, '[') + std::string(150, ']');
    entities.remove(BoxKey::ofText("c::deep"));
    entities.put(BoxKey::ofText("c::wrapped"), Json("{\"lines\":" + wrapped + "}"));
    EXPECT_EQ(await(store->get("c", "wrapped"))->at("lines").dump(), wrapped);
}

TEST_F(BoxOfflineStoreTest, MetadataClearAllAndRestart) {
    {
        auto store = openStore();
        await(store->setMetadata("local_schema_version", 4));
        await(store->setMetadata("sync_cursor", nullptr));
        await(store->setMetadata("state", Json{{"status", "running"}, {"attempt", 2}}));
        await(store->put("invoices", "a", Json{{"total_fils", 1250}, {"name", "قهوة"}}));
        await(store->flush());
        EXPECT_EQ(await(metadataInteger(*store, "local_schema_version")), 4);
    }
    {
        auto store = openStore();
        EXPECT_EQ(await(store->getMetadata("local_schema_version")), Json(4)) << "integer 4 reads back as 4";
        EXPECT_TRUE(await(store->getMetadata("sync_cursor")).is_null());
        EXPECT_EQ(await(store->getMetadata("state")).at("attempt"), 2);
        EXPECT_EQ(await(store->get("invoices", "a"))->at("name"), "قهوة");
        await(store->clearAll());
        EXPECT_TRUE(await(store->getMetadata("local_schema_version")).is_null());
        EXPECT_TRUE(await(store->getAll("invoices")).empty());
    }
    auto store = openStore();
    EXPECT_TRUE(await(store->getAll("invoices")).empty()) << "clearAll reached the files";
    EXPECT_TRUE(await(secure.read("pos_box_encryption_key")).has_value()) << "the key is not touched";
}

TEST_F(BoxOfflineStoreTest, KeysAndTextsStartingWithUFeffComeBackAsStored) {
    const QString bom = QString(QChar(0xFEFF));
    {
        auto store = openStore();
        Json record = Json::object();
        record["name"] = toStdString(bom + QStringLiteral("Tea"));
        await(store->put("pos_customers", bom + QStringLiteral("c-1"), record));
        await(store->put("pos_customers", QStringLiteral("c-1"), Json{{"name", "plain"}}));
        await(store->flush());
    }
    auto store = openStore();
    const auto entries = await(store->getAllEntries("pos_customers"));
    ASSERT_EQ(entries.size(), 2u) << "two keys, not one read twice";
    const auto marked = await(store->get("pos_customers", bom + QStringLiteral("c-1")));
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->at("name").get<QString>(), bom + QStringLiteral("Tea"))
        << "the text keeps its first character";
    bool found = false;
    for (const auto& entry : entries)
        found = found || entry.key == bom + QStringLiteral("c-1");
    EXPECT_TRUE(found) << "the listed key keeps its first character";
    EXPECT_EQ(await(store->get("pos_customers", QStringLiteral("c-1")))->at("name"), "plain");
}

TEST_F(BoxOfflineStoreTest, NoCollectionNameCanReachAnotherCollectionsRecords) {
    auto store = openStore();
    await(store->put("local_printers", ":x", Json{{"name", "Kitchen"}}));
    for (const char* collection : {"local_printers:", "", "a:b"}) {
        EXPECT_THROW(await(store->put(collection, "x", Json::object())), OfflineStoreKeyError) << collection;
        EXPECT_THROW(await(store->get(collection, "x")), OfflineStoreKeyError) << collection;
        EXPECT_THROW(await(store->getAllEntries(collection)), OfflineStoreKeyError) << collection;
    }
    EXPECT_EQ(await(store->getAllEntries("local_printers")).size(), 1u);

    // A key that would pass the file's limit is refused before anything is written.
    EXPECT_THROW(await(store->put("products", QString(300, QLatin1Char('k')), Json::object())),
                 OfflineStoreKeyError);
    EXPECT_FALSE(await(store->get("products", QString(300, QLatin1Char('k')))));
    EXPECT_TRUE(await(store->getAll("products")).empty());
}

// Records of many megabytes (the register context) go in and out as text, and are written over only
// the text they were made from: a write made meanwhile is never lost.
TEST_F(BoxOfflineStoreTest, LargeRecordsAsTextAndWrittenOnlyOverWhatTheyWereMadeFrom) {
    auto store = openStore();
    EXPECT_FALSE(await(store->getText("bootstrap", "active")));
    EXPECT_TRUE(await(store->replaceText("bootstrap", "active", std::nullopt, R"({"v":1})")))
        << "still absent";
    EXPECT_EQ(await(store->getText("bootstrap", "active")), std::optional<std::string>(R"({"v":1})"));
    EXPECT_FALSE(await(store->replaceText("bootstrap", "active", std::nullopt, R"({"v":0})")))
        << "no longer absent";
    await(store->put("bootstrap", "active", Json{{"v", 2}})); // someone else's write
    EXPECT_FALSE(await(store->replaceText("bootstrap", "active", std::string(R"({"v":1})"), R"({"v":3})")));
    EXPECT_EQ(await(store->get("bootstrap", "active")), Json({{"v", 2}})) << "kept";
    EXPECT_TRUE(await(store->replaceText("bootstrap", "active", std::string(R"({"v":2})"), R"({"v":3})")));
    EXPECT_THROW(await(store->putText("bootstrap", "active", "[1]")), OfflineStoreFormatError);
    store.reset();
    EXPECT_EQ(await(openStore()->get("bootstrap", "active")), Json({{"v", 3}}))
        << "on disk, readable as any record";
}

namespace {

// The plain file calls, noting which threads wrote frames of a megabyte or more; with `failLarge`
// those writes fail as a full disk would.
class LargeFrameWriteWatch final : public BoxFileSystem {
public:
    explicit LargeFrameWriteWatch(bool failLarge = false) : _failLarge(failLarge) {}
    ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) override {
        if (size >= (1u << 20)) {
            const std::lock_guard<std::mutex> lock(_mutex);
            _threads.push_back(QThread::currentThread());
            if (_failLarge) {
                errno = ENOSPC;
                return -1;
            }
        }
        return BoxFileSystem::pwrite(fd, data, size, offset);
    }
    std::vector<QThread*> threads() {
        const std::lock_guard<std::mutex> lock(_mutex);
        return _threads;
    }

private:
    bool _failLarge;
    std::mutex _mutex;
    std::vector<QThread*> _threads;
};

// A JSON object of about `bytes` bytes of text.
std::string largeStoredObject(std::size_t bytes, char fill) {
    return R"({"products":")" + std::string(bytes, fill) + R"("})";
}

} // namespace

// A record of many megabytes is written to the disk away from the caller's thread, which would
// otherwise stand still for the whole write; writes made meanwhile wait for it and land after it,
// and it is on disk whole.
TEST_F(BoxOfflineStoreTest, ALargeRecordIsWrittenAwayFromTheCallersThreadAndInCallOrder) {
    auto store = openStore();
    const std::string first = largeStoredObject(3u << 20, 'a');
    ASSERT_TRUE(await(store->replaceText("bootstrap", "active", std::nullopt, first)));
    auto watch = std::make_shared<LargeFrameWriteWatch>();
    BoxFileSystem::install(watch);
    const std::string second = largeStoredObject(3u << 20, 'b');
    auto replacing = store->replaceText("bootstrap", "active", first, second);
    std::optional<bool> replaced;
    const auto awaitReplacing = [&]() -> QCoro::Task<> { replaced = co_await std::move(replacing); };
    auto awaiting = awaitReplacing();
    ASSERT_TRUE(waitUntil([&] { return !watch->threads().empty(); }));
    // The frame may still be on its way: a write now waits for it and comes after it.
    await(store->put("bootstrap", "employee_1", Json{{"v", 1}}));
    EXPECT_EQ(await(store->getText("bootstrap", "active")), std::optional<std::string>(second));
    ASSERT_TRUE(waitUntil([&] { return replaced.has_value(); }));
    EXPECT_TRUE(*replaced);
    BoxFileSystem::install(nullptr);
    for (QThread* thread : watch->threads())
        EXPECT_NE(thread, QThread::currentThread()) << "the large frame was written on the caller's thread";
    store.reset();
    auto reopened = openStore();
    EXPECT_EQ(await(reopened->getText("bootstrap", "active")), std::optional<std::string>(second));
    EXPECT_EQ(await(reopened->get("bootstrap", "employee_1")), Json({{"v", 1}}));
}

// A read of a large record gives the record as it stood when the read was called, whatever is
// written, replaced or cleared while its text is copied out; so for one read from the file as
// opened and one written since.
TEST_F(BoxOfflineStoreTest, ALargeRecordIsReadAsItStoodWhenTheReadWasCalled) {
    const std::string opened = largeStoredObject(3u << 20, 'o');
    const std::string written = largeStoredObject(3u << 20, 'n');
    {
        auto store = openStore();
        await(store->writeText("bootstrap", "active", opened));
    }
    auto store = openStore();
    for (const std::string* expected : {&opened, &written}) {
        if (expected == &written) await(store->writeText("bootstrap", "active", written));
        std::optional<std::string> read;
        bool done = false;
        const auto reading = [&]() -> QCoro::Task<> {
            read = co_await store->getText("bootstrap", "active");
            done = true;
        };
        auto task = reading();
        await(store->put("bootstrap", "active", Json{{"v", "later"}}));
        await(store->putText("bootstrap", "other", largeStoredObject(2u << 20, 'x')));
        await(store->clearAll());
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(*read == *expected) << "a read of " << read->size() << " bytes gave another text";
        EXPECT_FALSE(await(store->getText("bootstrap", "active")).has_value()) << "cleared since";
    }
}

// A large write the disk refuses fails its caller and changes nothing: the record reads as before,
// the box takes later writes, and a reopen finds the same.
TEST_F(BoxOfflineStoreTest, ALargeRecordTheDiskRefusesLeavesTheStoredOneAsItWas) {
    auto store = openStore();
    const std::string first = largeStoredObject(2u << 20, 'a');
    ASSERT_TRUE(await(store->replaceText("bootstrap", "active", std::nullopt, first)));
    BoxFileSystem::install(std::make_shared<LargeFrameWriteWatch>(true));
    EXPECT_THROW(await(store->replaceText("bootstrap", "active", first, largeStoredObject(2u << 20, 'b'))),
                 BoxIoError);
    BoxFileSystem::install(nullptr);
    EXPECT_EQ(await(store->getText("bootstrap", "active")), std::optional<std::string>(first));
    await(store->put("bootstrap", "employee_1", Json{{"v", 1}}));
    store.reset();
    auto reopened = openStore();
    EXPECT_EQ(await(reopened->getText("bootstrap", "active")), std::optional<std::string>(first));
    EXPECT_EQ(await(reopened->get("bootstrap", "employee_1")), Json({{"v", 1}}));
}

// A large record written whatever is stored (the register context, which has one owner): its frame
// is made and written away from the caller's thread, a write made meanwhile does not stop it, and of
// two calls the later one wins even when the earlier one comes through last. What stays on disk is
// one whole record.
TEST_F(BoxOfflineStoreTest, ALargeRecordWrittenWhateverIsStoredEndsAsTheLastCallWroteIt) {
    auto store = openStore();
    await(store->writeText("bootstrap", "active", largeStoredObject(2u << 20, 'a')));
    auto watch = std::make_shared<LargeFrameWriteWatch>();
    BoxFileSystem::install(watch);
    await(store->put("bootstrap", "active", Json{{"v", 1}})); // someone else's write
    const std::string large = largeStoredObject(3u << 20, 'b');
    await(store->writeText("bootstrap", "active", large));
    EXPECT_EQ(await(store->getText("bootstrap", "active")), std::optional<std::string>(large));
    BoxFileSystem::install(nullptr);
    ASSERT_FALSE(watch->threads().empty());
    for (QThread* thread : watch->threads())
        EXPECT_NE(thread, QThread::currentThread()) << "the large frame was written on the caller's thread";

    // The earlier call is still being made ready, held at its worker, when the later, small one is
    // called.
    bool earlierDone = false;
    const auto writeEarlier = [&]() -> QCoro::Task<> {
        co_await store->writeText("bootstrap", "active", largeStoredObject(4u << 20, 'c'));
        earlierDone = true;
    };
    tpos::testing::WorkerGate workers(backgroundPool());
    auto earlier = writeEarlier();
    ASSERT_FALSE(earlierDone) << "the large write was not made ready on a worker";
    auto later = store->writeText("bootstrap", "active", R"({"v":2})");
    workers.release();
    await(std::move(later));
    ASSERT_TRUE(waitUntil([&] { return earlierDone; }));
    EXPECT_EQ(await(store->getText("bootstrap", "active")), std::optional<std::string>(R"({"v":2})"));
    store.reset();
    auto reopened = openStore();
    EXPECT_EQ(await(reopened->getText("bootstrap", "active")), std::optional<std::string>(R"({"v":2})"));
    EXPECT_THROW(await(reopened->writeText("bootstrap", "active", "[1]")), OfflineStoreFormatError);
}

// A large record is still being made ready on a worker when a later call of the same record comes:
// the later call decides the record, as it would had the large one landed first, and a reopen finds
// the same. A replace compares with what the large write leaves, never with what it overwrites. So
// too for the other records of a batch whose first record waits for such a write: each holds its
// place from the moment the batch is called, and a later call of one of them comes after the batch.
TEST_F(BoxOfflineStoreTest, ALaterCallOfARecordDecidesItWhileALargeWriteOfItIsOnItsWay) {
    const std::string old = R"({"v":"old"})";
    const std::string large = largeStoredObject(3u << 20, 'w');
    const std::string patched = R"({"v":"patched"})";
    const std::string oldOther = R"({"w":"old"})";
    const std::string batchActive = R"({"v":"batch"})";
    const std::string batchOther = R"({"w":"batch"})";
    // Which of the texts a record holds: a failure names it instead of printing megabytes.
    const auto holding = [&](const std::optional<std::string>& text) -> std::string {
        if (!text) return "nothing";
        if (*text == old) return "the old record";
        if (*text == large) return "the large record";
        if (text->size() > 100) return "another text of " + std::to_string(text->size()) + " bytes";
        return *text;
    };
    // The write of the record on its way when the later call comes.
    struct Earlier {
        const char* what;
        QString key;             // the record the later call writes
        std::string overwritten; // what the record held before the earlier write
        std::string written;     // what the earlier write leaves
        bool batch;              // a batch behind the large write of "active", "active" first
    };
    const std::vector<Earlier> earliers = {
        {"a large write of the record", "active", old, large, false},
        {"a batch waiting for a large write of another of its records", "other", oldOther, batchOther, true},
    };
    using Later = std::function<QCoro::Task<std::optional<bool>>(BoxOfflineStore&, const Earlier&)>;
    struct Case {
        const char* call;
        Later later;
        std::optional<std::string> decided; // the record once both have landed, unless a replace fails
        std::optional<bool> replaced;       // what a replace answers; false leaves the earlier write's
    };
    const std::vector<Case> cases = {
        {"put",
         [](BoxOfflineStore& s, const Earlier& e) -> QCoro::Task<std::optional<bool>> {
             co_await s.put("bootstrap", e.key, Json{{"v", "put"}});
             co_return std::nullopt;
         },
         R"({"v":"put"})", std::nullopt},
        {"putText",
         [](BoxOfflineStore& s, const Earlier& e) -> QCoro::Task<std::optional<bool>> {
             co_await s.putText("bootstrap", e.key, R"({"v":"putText"})");
             co_return std::nullopt;
         },
         R"({"v":"putText"})", std::nullopt},
        {"writeText",
         [](BoxOfflineStore& s, const Earlier& e) -> QCoro::Task<std::optional<bool>> {
             co_await s.writeText("bootstrap", e.key, R"({"v":"writeText"})");
             co_return std::nullopt;
         },
         R"({"v":"writeText"})", std::nullopt},
        {"putAll",
         [](BoxOfflineStore& s, const Earlier& e) -> QCoro::Task<std::optional<bool>> {
             co_await s.putAll("bootstrap", {{"neighbour", Json{{"v", 1}}}, {e.key, Json{{"v", "putAll"}}}});
             co_return std::nullopt;
         },
         R"({"v":"putAll"})", std::nullopt},
        {"replace over the earlier write",
         [&](BoxOfflineStore& s, const Earlier& e) -> QCoro::Task<std::optional<bool>> {
             co_return co_await s.replaceText("bootstrap", e.key, e.written, patched);
         },
         patched, true},
        {"replace over what the earlier write overwrites",
         [&](BoxOfflineStore& s, const Earlier& e) -> QCoro::Task<std::optional<bool>> {
             co_return co_await s.replaceText("bootstrap", e.key, e.overwritten, patched);
         },
         std::nullopt, false},
        {"remove",
         [](BoxOfflineStore& s, const Earlier& e) -> QCoro::Task<std::optional<bool>> {
             co_await s.remove("bootstrap", e.key);
             co_return std::nullopt;
         },
         std::nullopt, std::nullopt},
        {"clearAll",
         [](BoxOfflineStore& s, const Earlier&) -> QCoro::Task<std::optional<bool>> {
             co_await s.clearAll();
             co_return std::nullopt;
         },
         std::nullopt, std::nullopt},
    };
    for (std::size_t ei = 0; ei < earliers.size(); ++ei) {
        const Earlier& e = earliers[ei];
        for (std::size_t ci = 0; ci < cases.size(); ++ci) {
            const Case& c = cases[ci];
            SCOPED_TRACE(std::string(c.call) + " after " + e.what);
            const bool cleared = std::string(c.call) == "clearAll";
            const std::optional<std::string> decided = c.replaced == false ? e.written : c.decided;
            // What "active" holds in the end, when the later call writes another record.
            const std::optional<std::string> active =
                cleared ? std::nullopt : std::optional<std::string>(batchActive);
            const QString folder = dir.filePath(QStringLiteral("%1-%2").arg(ei).arg(ci));
            auto store = std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, folder)));
            await(store->writeText("bootstrap", "active", old));
            await(store->writeText("bootstrap", "other", oldOther));
            await(store->put("invoices", "a", Json{{"total_fils", 1250}}));

            bool largeLanded = false;
            const auto writeLarge = [&]() -> QCoro::Task<> {
                co_await store->writeText("bootstrap", "active", large);
                largeLanded = true;
            };
            // The large write stays on its way, held at its worker, until the later calls are made.
            tpos::testing::WorkerGate workers(backgroundPool());
            auto writing = writeLarge();
            ASSERT_FALSE(largeLanded) << "the large write was not made ready on a worker";
            std::optional<QCoro::Task<>> batch;
            if (e.batch)
                batch.emplace(store->putAll(
                    "bootstrap", {{"active", Json{{"v", "batch"}}}, {"other", Json{{"w", "batch"}}}}));
            QCoro::Task<std::optional<bool>> later = c.later(*store, e);
            workers.release();
            const std::optional<bool> replaced = await(std::move(later));
            ASSERT_TRUE(waitUntil([&] { return largeLanded; }));
            if (batch) await(std::move(*batch));
            EXPECT_EQ(replaced, c.replaced);
            EXPECT_EQ(holding(await(store->getText("bootstrap", e.key))), holding(decided));
            if (e.batch)
                EXPECT_EQ(holding(await(store->getText("bootstrap", "active"))), holding(active))
                    << "the batch's first record";
            const std::optional<Json> invoice = await(store->get("invoices", "a"));
            EXPECT_EQ(invoice.has_value(), !cleared) << "another record";
            store.reset();
            auto reopened = std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, folder)));
            EXPECT_EQ(holding(await(reopened->getText("bootstrap", e.key))), holding(decided))
                << "after a reopen";
            if (e.batch)
                EXPECT_EQ(holding(await(reopened->getText("bootstrap", "active"))), holding(active))
                    << "the batch's first record after a reopen";
        }
    }
}

// A clear waits for a large write still on its way; what is written after the clear was called (a
// record, metadata, the same record again) comes after the clear, whichever write it is.
TEST_F(BoxOfflineStoreTest, WritesCalledWhileAClearWaitsForALargeWriteComeAfterTheClear) {
    auto store = openStore();
    await(store->put("invoices", "a", Json{{"total_fils", 1250}}));
    await(store->setMetadata("sync_cursor", "before"));
    bool largeLanded = false;
    const auto writeLarge = [&]() -> QCoro::Task<> {
        co_await store->writeText("bootstrap", "active", largeStoredObject(3u << 20, 'w'));
        largeLanded = true;
    };
    // The large write stays on its way, held at its worker, until the clear and the writes after it
    // are called.
    tpos::testing::WorkerGate workers(backgroundPool());
    auto writing = writeLarge();
    ASSERT_FALSE(largeLanded) << "the large write was not made ready on a worker";
    auto clearing = store->clearAll();
    auto meta = store->setMetadata("sync_cursor", "after");
    auto record = store->put("invoices", "b", Json{{"total_fils", 500}});
    auto again = store->put("bootstrap", "active", Json{{"v", "after"}});
    auto metaAgain = store->setMetadata("last_sync_at", "after");
    workers.release();
    await(std::move(clearing));
    await(std::move(meta));
    await(std::move(record));
    await(std::move(again));
    await(std::move(metaAgain));
    ASSERT_TRUE(waitUntil([&] { return largeLanded; }));
    for (int reopened = 0; reopened < 2; ++reopened) {
        SCOPED_TRACE(reopened ? "after a reopen" : "before a reopen");
        EXPECT_EQ(await(store->getMetadata("sync_cursor")), Json("after"));
        EXPECT_EQ(await(store->getMetadata("last_sync_at")), Json("after"));
        EXPECT_FALSE(await(store->get("invoices", "a")));
        EXPECT_EQ(await(store->get("invoices", "b")), Json({{"total_fils", 500}}));
        EXPECT_EQ(await(store->getText("bootstrap", "active")),
                  std::optional<std::string>(R"({"v":"after"})"));
        store.reset();
        store = openStore();
    }
}

// A snapshot shows what the one-by-one visit shows, in the same order, on the boxes and on the plain
// store alike, and still reads the same once the collection has been rewritten, emptied, compacted
// and the store cleared: a reader on another thread may hold it that long.
TEST_F(BoxOfflineStoreTest, ATextSnapshotHoldsWhatTheVisitShowsWhateverIsWrittenAfterIt) {
    auto boxes = openStore();
    auto plain = std::make_shared<MemoryOfflineStore>();
    for (OfflineStore* store :
         {static_cast<OfflineStore*>(boxes.get()), static_cast<OfflineStore*>(plain.get())}) {
        await(store->put("sync_queue", "b", Json{{"n", 2}}));
        await(store->put("sync_queue", "a", Json{{"n", 1}, {"text", "\u0645"}}));
        await(store->put("pos_invoices", "c", Json{{"n", 3}}));
        std::vector<std::pair<std::string, std::string>> visited;
        await(store->visitTexts("sync_queue", [&](std::string_view key, std::string_view text) {
            visited.emplace_back(key, text);
        }));
        // "b" read back from the file image, "a" written since the open: both kinds are held.
        if (store == boxes.get()) {
            boxes.reset();
            store = (boxes = openStore()).get();
            await(store->put("sync_queue", "a", Json{{"n", 1}, {"text", "\u0645"}}));
        }
        const OfflineStore::TextSnapshot snapshot = await(store->snapshotTexts("sync_queue"));
        auto listed = [&snapshot] {
            std::vector<std::pair<std::string, std::string>> texts;
            for (const auto& [key, text] : snapshot.texts)
                texts.emplace_back(key, text);
            return texts;
        };
        ASSERT_EQ(visited.size(), 2u);
        EXPECT_EQ(listed(), visited);

        for (int n = 0; n < 100; ++n) // replaced often enough to compact the queue box
            await(store->put("sync_queue", "a", Json{{"n", n}, {"padding", std::string(200, 'x')}}));
        await(store->remove("sync_queue", "b"));
        EXPECT_EQ(listed(), visited) << "rewritten";
        await(store->clearAll());
        EXPECT_EQ(listed(), visited) << "cleared";
    }
}

// A collection of many thousands of records (the stock balances of a large catalogue) as a snapshot:
// every record of it and nothing of its neighbours in key order, as they stood when it was taken.
TEST_F(BoxOfflineStoreTest, ASnapshotOfManyRecordsIsTheCollectionAsItStoodWhenTaken) {
    auto store = openStore();
    std::vector<OfflineStoreEntry> records;
    for (int n = 0; n < 9000; ++n)
        records.push_back({QStringLiteral("p%1").arg(n), Json{{"quantity", n}}});
    await(store->putAll("stock_balances", std::move(records)));
    await(store->put("stock_balance", "near", Json{{"quantity", -1}}));
    await(store->put("stock_balances_old", "near", Json{{"quantity", -2}}));
    await(store->put("stock", "near", Json{{"quantity", -3}}));

    std::vector<std::pair<std::string, std::string>> visited;
    await(store->visitTexts("stock_balances", [&](std::string_view key, std::string_view text) {
        visited.emplace_back(key, text);
    }));
    ASSERT_EQ(visited.size(), 9000u);
    EXPECT_EQ(visited.front(), (std::pair<std::string, std::string>("p0", R"({"quantity":0})")));

    bool taken = false;
    OfflineStore::TextSnapshot snapshot;
    const auto taking = [&]() -> QCoro::Task<> {
        snapshot = co_await store->snapshotTexts("stock_balances");
        taken = true;
    };
    auto task = taking();
    await(store->put("stock_balances", "p0", Json{{"quantity", 100}}));
    await(store->put("stock_balances", "p9000", Json{{"quantity", 1}}));
    await(store->remove("stock_balances", "p1"));
    ASSERT_TRUE(waitUntil([&] { return taken; }));
    await(store->clearAll());
    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto& [key, text] : snapshot.texts)
        listed.emplace_back(key, text);
    EXPECT_TRUE(listed == visited) << listed.size() << " texts, another list";
}

namespace {

QCoro::Task<> noteQueueIndexBuilt(OfflineQueue* queue, bool* built) {
    co_await queue->index();
    *built = true;
}

} // namespace

// A start reads its catalogue on the terminal's workers while the queue's index is read: neither
// waits for the other's threads. With every such worker taken, the index is still built.
TEST_F(BoxOfflineStoreTest, TheQueueIndexIsBuiltWhileEveryWorkerIsTaken) {
    auto store = openStore();
    for (int n = 0; n < 1500; ++n) {
        OfflineQueueEntry entry;
        entry.id = QStringLiteral("e-%1").arg(n, 4, 10, QLatin1Char('0'));
        entry.entityType = QStringLiteral("pos_invoice");
        entry.operation = QStringLiteral("create");
        entry.entityUuid = QStringLiteral("inv-%1").arg(n);
        entry.idempotencyKey = QStringLiteral("pos_invoice:create:inv-%1").arg(n);
        entry.payload = Json{{"total_fils", 500 + n}};
        entry.createdAt = UtcTime::fromMillis(1'760'000'000'000 + n);
        entry.status = n % 500 == 9 ? SyncStatus::pending : SyncStatus::synced;
        await(store->put(OfflineQueue::collection, entry.id, entry.toJson()));
    }
    store.reset();
    store = openStore();
    // The terminal's workers are held while the index is asked for.
    tpos::testing::WorkerGate workers(backgroundPool());
    OfflineQueue queue(store);
    bool built = false;
    QCoro::Task<> reading = noteQueueIndexBuilt(&queue, &built);
    const bool builtMeanwhile = waitUntil([&built] { return built; });
    workers.release();
    await(std::move(reading));
    EXPECT_TRUE(builtMeanwhile) << "the index waited for the terminal's workers";
    const OfflineQueueIndex* index = await(queue.index());
    EXPECT_EQ(index->size(), 1500);
    EXPECT_EQ(index->unsynced().size(), 3);
    EXPECT_EQ(index->idForKey(QStringLiteral("pos_invoice:create:inv-1499")), QStringLiteral("e-1499"));
}

// Months of accepted sales on the boxes, read for the queue's index on several threads: every
// entry is found by its key, the ones still to send keep their payload, and an unreadable record
// is logged once and passed over, as a reader going one by one would find them.
TEST_F(BoxOfflineStoreTest, TheQueueIndexOfManyStoredEntriesIsTheOneEntryByEntryReadGives) {
    auto store = openStore();
    constexpr int accepted = 3000;
    for (int n = 0; n < accepted; ++n) {
        OfflineQueueEntry entry;
        entry.id = QStringLiteral("e-%1").arg(n, 5, 10, QLatin1Char('0'));
        entry.entityType = QStringLiteral("pos_invoice");
        entry.operation = QStringLiteral("create");
        entry.entityUuid = QStringLiteral("inv-%1").arg(n);
        entry.idempotencyKey = QStringLiteral("pos_invoice:create:inv-%1").arg(n);
        entry.payload = Json{{"local_offline_uuid", toStdString(entry.entityUuid)}, {"total_fils", 1000 + n}};
        entry.createdAt = UtcTime::fromMillis(1'760'000'000'000 + n);
        entry.status = n % 1000 == 7 ? SyncStatus::pending : SyncStatus::synced;
        await(store->put(OfflineQueue::collection, entry.id, entry.toJson()));
    }
    await(store->put(OfflineQueue::collection, "e-01500x",
                     Json{{"id", "broken"}, {"payload", "not an object"}}));
    await(store->put(OfflineQueue::collection, "e-01500y", Json{{"operation", "create"}}));

    std::vector<QString> logged;
    AppLogger::setSink([&](const QString& line) { logged.push_back(line); });
    OfflineQueue queue(store);
    const OfflineQueueIndex* index = await(queue.index());
    AppLogger::setSink(nullptr);

    EXPECT_EQ(index->size(), accepted) << "the broken record and the one without an id are passed over";
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("offline_queue.entry_skipped key=e-01500x")))
        << logged[0].toStdString();
    ASSERT_EQ(index->unsynced().size(), 3);
    for (int n : {7, 1007, 2007}) {
        const QString id = QStringLiteral("e-%1").arg(n, 5, 10, QLatin1Char('0'));
        ASSERT_TRUE(index->unsynced().contains(id)) << n;
        EXPECT_EQ(index->unsynced()[id].payload["total_fils"], 1000 + n) << "an entry to send is read whole";
    }
    for (int n : {0, 1499, 1500, 2999}) {
        EXPECT_EQ(index->idForKey(QStringLiteral("pos_invoice:create:inv-%1").arg(n)),
                  QStringLiteral("e-%1").arg(n, 5, 10, QLatin1Char('0')))
            << n;
        EXPECT_EQ(index->newestStatus("pos_invoice", "create", QStringLiteral("inv-%1").arg(n)),
                  SyncStatus::synced)
            << n;
    }
}

// The stored entries are read for the index on workers: the thread that asked goes on (a start
// shows its first screens meanwhile). What is written through a queue in the meantime waits for
// the index and is in it afterwards; a rewrite behind the queue has the index built again.
TEST_F(BoxOfflineStoreTest, TheQueueIndexIsReadWhileThisThreadGoesOnAndKeepsWhatIsWrittenMeanwhile) {
    auto store = openStore();
    auto stored = [](int n, SyncStatus status) {
        OfflineQueueEntry entry;
        entry.id = QStringLiteral("e-%1").arg(n, 4, 10, QLatin1Char('0'));
        entry.entityType = QStringLiteral("pos_invoice");
        entry.operation = QStringLiteral("create");
        entry.entityUuid = QStringLiteral("inv-%1").arg(n);
        entry.idempotencyKey = QStringLiteral("pos_invoice:create:inv-%1").arg(n);
        entry.payload = Json{{"local_offline_uuid", toStdString(entry.entityUuid)}, {"total_fils", 500 + n}};
        entry.createdAt = UtcTime::fromMillis(1'760'000'000'000 + n);
        entry.status = status;
        return entry;
    };
    for (int n = 0; n < 2000; ++n)
        await(store->put(OfflineQueue::collection, QStringLiteral("e-%1").arg(n, 4, 10, QLatin1Char('0')),
                         stored(n, n < 3 ? SyncStatus::pending : SyncStatus::synced).toJson()));
    store.reset();
    store = openStore(); // the entries as a start finds them, in the file image
    // The readers' workers are held until the test has made its writes.

    {
        SCOPED_TRACE("writes through the queue while the index is read");
        OfflineQueue queue(store);
        tpos::testing::WorkerGate workers(OfflineQueueReaders::pool());
        queue.preload();
        QCoro::Task<const OfflineQueueIndex*> reading = queue.index();
        EXPECT_FALSE(reading.isReady()) << "the index is read on workers, not on this thread";
        OfflineQueue other(store);
        QCoro::Task<> sent = other.update(stored(0, SyncStatus::synced));
        QCoro::Task<OfflineQueueEntry> sold =
            other.enqueue(QStringLiteral("pos_invoice"), QStringLiteral("inv-new"), QStringLiteral("create"),
                          Json{{"total_fils", 9}});
        QCoro::Task<OfflineQueueEntry> again =
            other.enqueue(QStringLiteral("pos_invoice"), QStringLiteral("inv-1"), QStringLiteral("create"),
                          Json::object(), QStringLiteral("pos_invoice:create:inv-1"));
        workers.release();
        await(std::move(sent));
        const OfflineQueueEntry added = await(std::move(sold));
        EXPECT_EQ(await(std::move(again)).id, QStringLiteral("e-0001")) << "the stored entry under the key";
        const OfflineQueueIndex* index = await(std::move(reading));
        EXPECT_EQ(index->size(), 2001);
        EXPECT_EQ(index->unsynced().size(), 3)
            << "e-0001, e-0002 and the new sale; e-0000 was sent meanwhile";
        EXPECT_FALSE(index->unsynced().contains(QStringLiteral("e-0000")));
        EXPECT_TRUE(index->unsynced().contains(added.id));
    }
    {
        SCOPED_TRACE("a rewrite behind the queue while the index is read");
        store.reset();
        store = openStore();
        OfflineQueue queue(store);
        tpos::testing::WorkerGate workers(OfflineQueueReaders::pool());
        QCoro::Task<const OfflineQueueIndex*> reading = queue.index();
        EXPECT_FALSE(reading.isReady());
        await(store->remove(OfflineQueue::collection, QStringLiteral("e-0002")));
        QCoro::Task<> reloading = OfflineQueue::reloadLoaded(*store);
        workers.release();
        await(std::move(reloading));
        const OfflineQueueIndex* index = await(std::move(reading));
        EXPECT_FALSE(index->unsynced().contains(QStringLiteral("e-0002"))) << "read again after the rewrite";
        EXPECT_TRUE(index->unsynced().contains(QStringLiteral("e-0001")));
    }
}

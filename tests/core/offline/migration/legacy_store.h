#pragma once

#include "core/offline/box_offline_store.h"
#include "core/storage/secure_store.h"
#include "support/async_test.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tpos::migration_test {

// One record as an earlier version left it: a JSON record, or raw stored text that may not parse.
struct LegacyRecord {
    QString collection;
    QString key;
    Json record;
    std::optional<std::string> rawText = std::nullopt;
};

// The time the migration and clean-up tests run at, and its stored form.
inline const UtcTime MigrationTime = *UtcTime::parse(QStringLiteral("2026-03-01T10:00:00Z"));
inline const char* const Now = "2026-03-01T10:00:00.000Z";

// Real encrypted box files in a temporary folder, seeded with records in older shapes and then
// closed, so the code under test reads them back from disk as it would after an upgrade.
class LegacyStore {
public:
    std::shared_ptr<BoxOfflineStore> open() {
        return std::make_shared<BoxOfflineStore>(await(OfflineDatabase::open(secure, dir.path())));
    }

    // `version` none: the store never had a schema version (written before versions existed).
    void seed(std::optional<Json> version, const std::vector<LegacyRecord>& records) {
        auto store = open();
        if (version) await(store->setMetadata("local_schema_version", *version));
        for (const LegacyRecord& legacy : records) {
            if (!legacy.rawText) {
                await(store->put(legacy.collection, legacy.key, legacy.record));
                continue;
            }
            OfflineDatabase& database = store->database();
            Box& box = legacy.collection == "sync_queue" ? database.queue() : database.entities();
            box.put(BoxKey::ofText(toStdString(legacy.collection + "::" + legacy.key)),
                    Json(*legacy.rawText));
        }
        await(store->flush());
    }

    QTemporaryDir dir;
    MemorySecureStore secure;
};

// Forwards to a real store and fails on demand, to reach the paths a full disk or a dying drive
// would take.
class FaultyStore final : public OfflineStore {
public:
    explicit FaultyStore(std::shared_ptr<OfflineStore> inner) : _inner(std::move(inner)) {}

    std::function<bool(const QString& collection, const QString& key)> failPut;
    bool failFlush = false;
    std::vector<QString> log; // "put c::k", "remove c::k", "metadata k", "flush"

    QCoro::Task<std::optional<Json>> get(QString collection, QString key) override {
        return _inner->get(std::move(collection), std::move(key));
    }
    QCoro::Task<> put(QString collection, QString key, Json record) override {
        if (failPut && failPut(collection, key)) throw BoxIoError("disk full");
        log.push_back("put " + collection + "::" + key);
        return _inner->put(std::move(collection), std::move(key), std::move(record));
    }
    QCoro::Task<> remove(QString collection, QString key) override {
        log.push_back("remove " + collection + "::" + key);
        return _inner->remove(std::move(collection), std::move(key));
    }
    QCoro::Task<std::vector<OfflineStoreEntry>> getAllEntries(QString collection) override {
        return _inner->getAllEntries(std::move(collection));
    }
    QCoro::Task<Json> getMetadata(QString key) override { return _inner->getMetadata(std::move(key)); }
    QCoro::Task<> setMetadata(QString key, Json value) override {
        log.push_back("metadata " + key);
        return _inner->setMetadata(std::move(key), std::move(value));
    }
    QCoro::Task<> clearAll() override { return _inner->clearAll(); }
    QCoro::Task<> flush() override {
        if (failFlush) throw BoxIoError("flush failed");
        log.push_back("flush");
        return _inner->flush();
    }

private:
    std::shared_ptr<OfflineStore> _inner;
};

// Records compared field by field, whatever their key order.
inline ::testing::AssertionResult sameRecord(const Json& actual, const Json& expected) {
    if (nlohmann::json::parse(actual.dump()) == nlohmann::json::parse(expected.dump()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\n  actual:   " << actual.dump() << "\n  expected: " << expected.dump();
}

inline Json record(const char* text) {
    return Json::parse(text);
}

} // namespace tpos::migration_test

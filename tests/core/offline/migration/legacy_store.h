#pragma once

#include "core/offline/box_offline_store.h"
#include "core/storage/secure_store.h"
#include "support/async_test.h"
#include "support/failing_offline_store.h"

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

using tpos::testing::FailingOfflineStore;

// A full disk for every put that `fails` picks.
inline void failPuts(FailingOfflineStore& store, std::function<bool(const QString& collection)> fails) {
    store.beforeCall = [fails = std::move(fails)](const tpos::testing::StoreCall& call) {
        if (call.kind == tpos::testing::StoreCall::Kind::put && fails(call.collection))
            throw BoxIoError("disk full");
    };
}

// A dying drive: every flush fails.
inline void failFlushes(FailingOfflineStore& store) {
    store.beforeCall = [](const tpos::testing::StoreCall& call) {
        if (call.kind == tpos::testing::StoreCall::Kind::flush) throw BoxIoError("flush failed");
    };
}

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

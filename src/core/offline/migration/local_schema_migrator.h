#pragma once

#include "core/offline/migration/stored_record_scan.h"
#include "core/offline/offline_store.h"
#include "core/utils/clock.h"

#include <qcorotask.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tpos {

// The store holds records of a newer program than this one: nothing may touch them.
class LocalSchemaVersionError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Brings a store written by an earlier version up to the current local schema, one version step
// at a time, at every start before anything else reads the store. Each step backs up what it may
// rewrite into "migration_backups" (once per record and version), rewrites whole collections and
// only then, with the rewritten records on disk, raises "local_schema_version". The progress of
// the step begun last is kept in "local_schema_migration_state".
//
// A record that cannot be read, or cannot be brought to its new shape, does not stop the step:
// it is backed up, left out, and listed in the state and in "local_schema_migration_skipped".
// A record whose text is not JSON is moved out of its collection into its backup, since every
// listing of that collection would otherwise fail on it.
class LocalSchemaMigrator {
public:
    static constexpr std::int64_t CurrentVersion = 4;
    static inline const QString VersionKey = QStringLiteral("local_schema_version");
    static inline const QString StateKey = QStringLiteral("local_schema_migration_state");
    static inline const QString SkippedKey = QStringLiteral("local_schema_migration_skipped");
    static inline const QString BackupCollection = QStringLiteral("migration_backups");

    explicit LocalSchemaMigrator(OfflineStore& store,
                                 std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());

    // Completes with the store at the current version. Fails with LocalSchemaVersionError, writing
    // nothing, when the store is newer; fails with the error of a failing step after writing the
    // "failed" state, leaving the version at the last completed step.
    QCoro::Task<> migrate();

    // An integer as it is, another number truncated, a text parsed as a decimal integer; else 0.
    static std::int64_t versionOf(const Json& stored);

private:
    using KeyRule = std::function<std::optional<QString>(const Json&)>;
    struct CollectionRewrite {
        QString collection;
        std::function<Json(Json)> transform;
        KeyRule keyRule;                 // unused with a fixed key
        std::optional<QString> fixedKey; // only the record under this key is rewritten
    };
    struct Step {
        std::vector<QString> backedUp;
        std::vector<CollectionRewrite> rewrites;
    };

    Step stepFor(std::int64_t version) const;
    QCoro::Task<> runStep(std::int64_t version);
    QCoro::Task<> backUp(std::int64_t version, QString collection);
    QCoro::Task<> rewrite(std::int64_t version, CollectionRewrite rewrite);
    QCoro::Task<> recordSkipped();
    void skip(std::int64_t version, const QString& collection, const QString& key, const QString& reason);

    OfflineStore& _store;
    std::shared_ptr<const Clock> _clock;
    Json _skipped; // records left out by the step running now
};

// The start-up step: migrates the store the program is about to use.
QCoro::Task<> migrateLocalSchema(OfflineStore& store);

// Marks a store just emptied (OfflineStore::clearAll) as holding nothing of an older shape: the schema
// at its current version and the duplicate clean-up done. Without it the next start would upgrade and
// back up every record written since in the current shape.
QCoro::Task<> markClearedStoreCurrent(OfflineStore& store);

} // namespace tpos

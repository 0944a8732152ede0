#include "core/offline/migration/local_schema_migrator.h"

#include "core/errors/app_logger.h"
#include "core/offline/migration/legacy_record_reader.h"
#include "core/offline/migration/legacy_record_shapes.h"
#include "core/offline/migration/offline_duplicate_cleaner.h"
#include "core/offline/offline_queue.h"
#include "core/utils/json_read.h"

#include <QHash>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace tpos {

namespace {

const QString QueueCollection = QStringLiteral("sync_queue");

QString backupKey(std::int64_t version, const QString& collection, const QString& recordKey) {
    return backupKeyFor(QLatin1Char('v') + QString::number(version) + QLatin1Char(':') + collection +
                            QLatin1Char(':'),
                        recordKey);
}

// The name of an error's type, without namespaces: what the failed state records.
QString typeNameOf(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    const qsizetype scope = name.lastIndexOf(QStringLiteral("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

void logFailure(std::int64_t version, const QString& errorName) {
    AppLogger::event(QStringLiteral("schema_migration.failed"),
                     {{"version", QString::number(version)}, {"error", errorName}});
}

Json runningState(std::int64_t version, const QString& at) {
    Json state = Json::object();
    state["status"] = "running";
    state["from_version"] = version - 1;
    state["to_version"] = version;
    state["started_at"] = at;
    return state;
}

Json completedState(std::int64_t version, const QString& at, const Json& skipped) {
    Json state = Json::object();
    state["status"] = "completed";
    state["version"] = version;
    state["completed_at"] = at;
    if (!skipped.empty()) state["skipped"] = skipped;
    return state;
}

Json failedState(std::int64_t version, const QString& error, const QString& at) {
    Json state = Json::object();
    state["status"] = "failed";
    state["from_version"] = version - 1;
    state["to_version"] = version;
    state["error"] = error;
    state["failed_at"] = at;
    return state;
}

struct Rewrite {
    QString oldKey;
    Json transformed;
    QString target;
    bool write = true;
};

QString idempotencyKeyOf(const Json& entry) {
    return LegacyRecordReader::text(entry.value("idempotency_key", Json())).value_or(QString());
}

// Old queue records often carried only the entity's uuid, so a sale and its void both name the
// same key. An entry never replaces another change (another idempotency key) already under its
// target: it keeps its own stored key as its id instead. Nor does it replace the same change
// already there, which may have moved on (sent, synced) since the old record was written.
void keepQueueEntriesApart(std::vector<Rewrite>& rewrites, const std::vector<QString>& unreadableKeys) {
    QHash<QString, std::optional<QString>> stored; // what each stored key holds: its change, or none known
    for (const Rewrite& rewrite : rewrites)
        stored.insert(rewrite.oldKey, idempotencyKeyOf(rewrite.transformed));
    for (const QString& key : unreadableKeys)
        stored.insert(key, std::nullopt);
    QHash<QString, QString> written; // what this pass writes under each key

    for (Rewrite& rewrite : rewrites) {
        const QString change = idempotencyKeyOf(rewrite.transformed);
        if (rewrite.target == rewrite.oldKey) {
            written.insert(rewrite.target, change);
            continue;
        }
        std::optional<QString> occupant;
        bool occupied = true;
        if (written.contains(rewrite.target))
            occupant = written.value(rewrite.target);
        else if (stored.contains(rewrite.target))
            occupant = stored.value(rewrite.target);
        else
            occupied = false;
        if (!occupied) {
            written.insert(rewrite.target, change);
        } else if (occupant == change) {
            rewrite.write = false;
        } else {
            rewrite.transformed["id"] = rewrite.oldKey;
            rewrite.target = rewrite.oldKey;
            written.insert(rewrite.oldKey, change);
        }
    }
}

} // namespace

LocalSchemaMigrator::LocalSchemaMigrator(OfflineStore& store, std::shared_ptr<const Clock> clock)
    : _store(store), _clock(std::move(clock)) {}

std::int64_t LocalSchemaMigrator::versionOf(const Json& stored) {
    return LegacyRecordReader::wholeNumber(stored).value_or(0);
}

LocalSchemaMigrator::Step LocalSchemaMigrator::stepFor(std::int64_t version) const {
    using namespace LegacyRecordShapes;
    const UtcTime now = _clock->now();
    const CollectionRewrite queue{QueueCollection, [now](Json r) { return queueEntry(std::move(r), now); },
                                  queueEntryKey, std::nullopt};
    const CollectionRewrite printJobs{QStringLiteral("print_jobs"),
                                      [now](Json r) { return printJob(std::move(r), now); }, idKey,
                                      std::nullopt};
    switch (version) {
    case 1: return {{QueueCollection}, {queue}};
    case 2:
        return {{"invoices", "carts", "held_carts", "shifts", "cash_movements"},
                {{"invoices", invoice, invoiceKey, std::nullopt},
                 {"carts", activeCart, {}, QStringLiteral("active")},
                 {"held_carts", heldCart, idKey, std::nullopt},
                 {"shifts", shift, localIdKey, std::nullopt},
                 {"cash_movements", cashMovement, localIdKey, std::nullopt}}};
    case 3:
        return {{"local_printers", "print_jobs", "conflicts"},
                {{"local_printers", printer, idKey, std::nullopt},
                 printJobs,
                 {"conflicts", conflict, conflictKey, std::nullopt}}};
    case 4:
        return {{QueueCollection, "local_stock_ledger", "print_jobs", "coupon_verifications",
                 "coupon_redemptions"},
                {queue,
                 {"local_stock_ledger", stockMovement, idKey, std::nullopt},
                 printJobs,
                 {"coupon_verifications", couponVerification, codeKey, std::nullopt}}};
    default: return {};
    }
}

QCoro::Task<> LocalSchemaMigrator::migrate() {
    const Json stored = co_await _store.getMetadata(VersionKey);
    const std::int64_t from = versionOf(stored);
    if (from > CurrentVersion) {
        throw LocalSchemaVersionError("Offline schema version " + std::to_string(from) +
                                      " is newer than supported version " + std::to_string(CurrentVersion) +
                                      ".");
    }
    for (std::int64_t version = std::max<std::int64_t>(from, 0) + 1; version <= CurrentVersion; ++version) {
        std::exception_ptr failure;
        QString errorName;
        try {
            co_await runStep(version);
        } catch (const std::exception& error) {
            failure = std::current_exception();
            errorName = typeNameOf(error);
        }
        if (!failure) continue;
        logFailure(version, errorName);
        try {
            // Records already set aside stay listed, whatever stopped the step.
            if (!_skipped.empty()) co_await recordSkipped();
            const Json state = failedState(version, errorName, _clock->now().toIsoString());
            co_await _store.setMetadata(StateKey, state);
            co_await _store.flush();
        } catch (const std::exception&) {
            // The step's own error is the one to report.
        }
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> LocalSchemaMigrator::runStep(std::int64_t version) {
    _skipped = Json::array();
    const Json running = runningState(version, _clock->now().toIsoString());
    co_await _store.setMetadata(StateKey, running);
    const Step step = stepFor(version);
    for (const QString& collection : step.backedUp)
        co_await backUp(version, collection);
    bool queueRewritten = false;
    for (const CollectionRewrite& collection : step.rewrites) {
        co_await rewrite(version, collection);
        queueRewritten = queueRewritten || collection.collection == QueueCollection;
    }
    if (!_skipped.empty()) co_await recordSkipped();
    // The rewritten records reach the disk before the version that says they were rewritten.
    co_await _store.flush();
    const Json reached = version;
    co_await _store.setMetadata(VersionKey, reached);
    const Json completed = completedState(version, _clock->now().toIsoString(), _skipped);
    co_await _store.setMetadata(StateKey, completed);
    co_await _store.flush();
    if (queueRewritten) co_await OfflineQueue::reloadLoaded(_store);
}

QCoro::Task<> LocalSchemaMigrator::backUp(std::int64_t version, QString collection) {
    const std::vector<StoredRecord> records = co_await scanStoredRecords(_store, collection);
    std::vector<QString> unreadable;
    for (const StoredRecord& stored : records) {
        QString key = backupKey(version, collection, stored.key);
        bool taken = false;
        try {
            taken = (co_await _store.get(BackupCollection, key)).has_value();
        } catch (const OfflineStoreFormatError&) {
            taken = true; // a damaged backup is still the first one
        }
        if (taken && stored.readable()) continue;
        if (taken) {
            // The first backup was taken while the record still read; keep this text beside it.
            key += QStringLiteral(":unreadable");
            if ((co_await _store.get(BackupCollection, key)).has_value()) key.clear();
        }
        if (!key.isEmpty()) {
            Json backup = Json::object();
            backup["target_version"] = version;
            backup["collection"] = collection;
            backup["record_key"] = stored.key;
            backup["record"] = stored.record.value_or(Json());
            backup["backed_up_at"] = _clock->now().toIsoString();
            if (!stored.readable()) describeUnreadable(stored, backup);
            co_await _store.put(BackupCollection, key, std::move(backup));
        }
        if (!stored.readable()) unreadable.push_back(stored.key);
    }
    if (unreadable.empty()) co_return;
    // Out of the collection only once its backup is on disk.
    co_await _store.flush();
    for (const QString& key : unreadable) {
        co_await _store.remove(collection, key);
        skip(version, collection, key, QStringLiteral("unreadable: moved to its backup"));
    }
}

QCoro::Task<> LocalSchemaMigrator::rewrite(std::int64_t version, CollectionRewrite rule) {
    const std::vector<StoredRecord> records = co_await scanStoredRecords(_store, rule.collection);
    std::vector<Rewrite> rewrites;
    std::vector<QString> leftAlone;
    for (const StoredRecord& stored : records) {
        if (rule.fixedKey && stored.key != *rule.fixedKey) continue;
        if (!stored.readable()) { // written after the backups were taken: leave it for the next start
            leftAlone.push_back(stored.key);
            continue;
        }
        Json transformed;
        try {
            transformed = rule.transform(*stored.record);
        } catch (const JsonTypeError& error) {
            skip(version, rule.collection, stored.key, QString::fromUtf8(error.what()));
            leftAlone.push_back(stored.key);
            continue;
        }
        std::optional<QString> target = rule.fixedKey;
        if (!target) target = rule.keyRule(transformed);
        if (!target) target = rule.keyRule(*stored.record);
        if (!target) target = stored.key;
        if (target->trimmed().isEmpty()) continue;
        if (!fitsBoxKey(rule.collection, *target)) {
            skip(version, rule.collection, stored.key,
                 QStringLiteral("its new key is too long for the store"));
            leftAlone.push_back(stored.key);
            continue;
        }
        rewrites.push_back({stored.key, std::move(transformed), *target});
    }
    if (rule.collection == QueueCollection) keepQueueEntriesApart(rewrites, leftAlone);
    for (Rewrite& rewrite : rewrites) {
        if (rewrite.write)
            co_await _store.put(rule.collection, rewrite.target, std::move(rewrite.transformed));
    }
}

void LocalSchemaMigrator::skip(std::int64_t version, const QString& collection, const QString& key,
                               const QString& reason) {
    AppLogger::event(QStringLiteral("schema_migration.record_skipped"),
                     {{"version", QString::number(version)},
                      {"collection", collection},
                      {"key", key},
                      {"reason", reason}});
    Json entry = Json::object();
    entry["version"] = version;
    entry["collection"] = collection;
    entry["record_key"] = key;
    entry["reason"] = reason;
    entry["skipped_at"] = _clock->now().toIsoString();
    _skipped.push_back(std::move(entry));
}

QCoro::Task<> LocalSchemaMigrator::recordSkipped() {
    Json all = co_await _store.getMetadata(SkippedKey);
    if (!all.is_array()) all = Json::array();
    for (const Json& entry : _skipped) {
        // A step run again after a failure finds the same records: list each once.
        const bool known = std::any_of(all.begin(), all.end(), [&entry](const Json& listed) {
            return listed.value("version", Json()) == entry["version"] &&
                   listed.value("collection", Json()) == entry["collection"] &&
                   listed.value("record_key", Json()) == entry["record_key"];
        });
        if (!known) all.push_back(entry);
    }
    co_await _store.setMetadata(SkippedKey, all);
}

QCoro::Task<> migrateLocalSchema(OfflineStore& store) {
    LocalSchemaMigrator migrator(store);
    co_await migrator.migrate();
}

QCoro::Task<> markClearedStoreCurrent(OfflineStore& store) {
    const Json version = LocalSchemaMigrator::CurrentVersion;
    co_await store.setMetadata(LocalSchemaMigrator::VersionKey, version);
    const Json cleaned = OfflineDuplicateCleaner::Version;
    co_await store.setMetadata(OfflineDuplicateCleaner::MarkerKey, cleaned);
    co_await store.flush();
}

} // namespace tpos

#include "core/offline/migration/offline_duplicate_cleaner.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/offline/migration/legacy_record_reader.h"
#include "core/offline/migration/legacy_record_shapes.h"
#include "core/offline/migration/stored_record_scan.h"
#include "core/offline/offline_queue.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tpos {

namespace {

const QString QueueCollectionName = QStringLiteral("sync_queue");
const QString BackupCollection = QStringLiteral("migration_backups");

Json stateOf(const char* status, const char* timeKey, const QString& at, const QString* error = nullptr) {
    Json state = Json::object();
    state["status"] = status;
    state["version"] = OfflineDuplicateCleaner::Version;
    if (error) state["error"] = *error;
    state[timeKey] = at;
    return state;
}

Json backupOf(const QString& collection, const QString& oldKey, const Json& canonicalKey, const Json& value,
              const QString& at) {
    Json backup = Json::object();
    backup["source_collection"] = collection;
    backup["old_key"] = oldKey;
    backup["canonical_key"] = canonicalKey;
    backup["value"] = value;
    backup["backed_up_at"] = at;
    return backup;
}

QString realForm(double real) {
    if (!std::isfinite(real)) return QString::number(real);
    if (real == std::trunc(real) && std::fabs(real) < 1e21)
        return QString::number(real, 'f', 0) + QStringLiteral(".0");
    return QString::number(real, 'g', QLocale::FloatingPointShortest);
}

// In the collections' visiting order, with the key each record belongs under.
std::vector<std::pair<QString, std::function<std::optional<QString>(const Json&)>>> cleanedCollections() {
    using namespace LegacyRecordShapes;
    return {{QueueCollectionName, idKey}, {"invoices", invoiceKey},       {"held_carts", idKey},
            {"shifts", localIdKey},       {"cash_movements", localIdKey}, {"local_printers", idKey},
            {"print_jobs", idKey},        {"conflicts", conflictKey}};
}

void logEvent(const char* name, const char* field, const QString& value) {
    AppLogger::event(QString::fromLatin1(name), {{field, value}});
}

// The change a queue record stands for, in old shapes too.
QString changeOf(const Json& queueRecord) {
    return LegacyRecordShapes::queueEntry(queueRecord, UtcTime())["idempotency_key"].get<QString>();
}

} // namespace

OfflineDuplicateCleaner::OfflineDuplicateCleaner(OfflineStore& store, std::shared_ptr<const Clock> clock)
    : _store(store), _clock(std::move(clock)) {}

QString OfflineDuplicateCleaner::comparisonForm(const Json& value) {
    if (value.is_object()) {
        std::vector<std::pair<QString, const Json*>> entries;
        for (auto it = value.begin(); it != value.end(); ++it)
            entries.emplace_back(toQString(it.key()), &it.value());
        // QString orders by UTF-16 code units.
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList parts;
        for (const auto& [key, element] : entries)
            parts << key + QLatin1Char(':') + comparisonForm(*element);
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    if (value.is_array()) {
        QStringList parts;
        for (const Json& element : value)
            parts << comparisonForm(element);
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (value.is_null()) return QStringLiteral("null");
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number_unsigned()) return QString::number(value.get<std::uint64_t>());
    if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
    if (value.is_number_float()) return realForm(value.get<double>());
    return toQString(value.get_ref<const std::string&>());
}

QCoro::Task<> OfflineDuplicateCleaner::run() {
    const Json marker = co_await _store.getMetadata(MarkerKey);
    if (LegacyRecordReader::wholeNumber(marker).value_or(0) > 0) co_return;
    _skipped = Json::array();
    const Json running = stateOf("running", "started_at", _clock->now().toIsoString());
    co_await _store.setMetadata(StateKey, running);

    const auto collections = cleanedCollections();
    std::exception_ptr failure;
    try {
        for (const auto& [collection, canonicalKey] : collections)
            co_await clean(collection, canonicalKey);
        // Every move is on disk before the marker that stops the clean-up from running again.
        co_await _store.flush();
        const Json done = Version;
        co_await _store.setMetadata(MarkerKey, done);
        Json completed = stateOf("completed", "completed_at", _clock->now().toIsoString());
        if (!_skipped.empty()) completed["skipped"] = _skipped;
        co_await _store.setMetadata(StateKey, completed);
        co_await _store.flush();
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_await OfflineQueue::reloadLoaded(_store);
        co_return;
    }
    const QString error = errorDisplayText(failure);
    logEvent("duplicate_cleanup.failed", "error", error);
    try {
        Json failed = stateOf("failed", "failed_at", _clock->now().toIsoString(), &error);
        if (!_skipped.empty()) failed["skipped"] = _skipped;
        co_await _store.setMetadata(StateKey, failed);
        co_await _store.flush();
    } catch (const std::exception&) {
        // The clean-up's own error is the one to report.
    }
    co_await OfflineQueue::reloadLoaded(_store);
    std::rethrow_exception(failure);
}

QCoro::Task<> OfflineDuplicateCleaner::clean(QString collection, KeyRule canonicalKey) {
    const std::vector<StoredRecord> records = co_await scanStoredRecords(_store, collection);

    // Damaged records first, so that reading a canonical key below never trips on one.
    std::vector<QString> unreadable;
    for (const StoredRecord& stored : records) {
        if (stored.readable()) continue;
        Json backup = backupOf(collection, stored.key, Json(), Json(), _clock->now().toIsoString());
        describeUnreadable(stored, backup);
        co_await backUp(collection, stored.key, std::move(backup));
        unreadable.push_back(stored.key);
    }
    if (!unreadable.empty()) co_await _store.flush();
    for (const QString& key : unreadable) {
        co_await _store.remove(collection, key);
        logEvent("duplicate_cleanup.record_skipped", "key", collection + QStringLiteral("::") + key);
        Json skipped = Json::object();
        skipped["collection"] = collection;
        skipped["record_key"] = key;
        skipped["reason"] = "unreadable: moved to its backup";
        _skipped.push_back(std::move(skipped));
    }

    for (const StoredRecord& stored : records) {
        if (!stored.readable()) continue;
        const std::optional<QString> canonical = canonicalKey(*stored.record);
        if (!canonical || *canonical == stored.key || !fitsBoxKey(collection, *canonical)) continue;
        const std::optional<Json> kept = co_await _store.get(collection, *canonical);
        if (!kept) {
            co_await _store.put(collection, *canonical, *stored.record);
        } else if (collection == QueueCollectionName && changeOf(*kept) != changeOf(*stored.record)) {
            // Another change holds this id: both must reach the server, so this one keeps its own
            // key as its id (in the current shape, since the queue reads nothing else).
            Json entry = LegacyRecordShapes::queueEntry(*stored.record, _clock->now());
            entry["id"] = stored.key;
            logEvent("duplicate_cleanup.queue_entry_kept_apart", "key", stored.key);
            co_await _store.put(collection, stored.key, std::move(entry));
            continue;
        } else if (comparisonForm(*kept) != comparisonForm(*stored.record)) {
            Json backup =
                backupOf(collection, stored.key, *canonical, *stored.record, _clock->now().toIsoString());
            co_await backUp(collection, stored.key, std::move(backup));
            // The queue lives in a box of its own: its backup must be on disk before the removal.
            if (collection == QueueCollectionName) co_await _store.flush();
        }
        co_await _store.remove(collection, stored.key);
    }
}

QCoro::Task<> OfflineDuplicateCleaner::backUp(QString collection, QString oldKey, Json backup) {
    const QString key = backupKeyFor(collection + QStringLiteral("::"), oldKey);
    co_await _store.put(BackupCollection, key, std::move(backup));
}

QCoro::Task<> cleanOfflineDuplicates(OfflineStore& store) {
    OfflineDuplicateCleaner cleaner(store);
    co_await cleaner.run();
}

} // namespace tpos

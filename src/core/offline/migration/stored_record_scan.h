#pragma once

#include "core/offline/offline_store.h"

#include <qcorotask.h>

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace tpos {

// One stored record as the one-time data fixes see it: readable or not.
struct StoredRecord {
    QString key;
    std::optional<Json> record; // none: the stored text is not a JSON object
    std::string rawText;        // the stored text of an unreadable record
    QString problem;            // why it cannot be read

    bool readable() const { return record.has_value(); }
};

// Lists a collection in key order like OfflineStore::getAllEntries, but reports a record whose
// text does not parse into an object instead of failing the whole listing: one damaged record
// must not keep a terminal from starting, nor hide the records beside it.
QCoro::Task<std::vector<StoredRecord>> scanStoredRecords(OfflineStore& store, QString collection);

// Whether "<collection>::<key>" fits in a box key (at most 255 bytes of UTF-8).
bool fitsBoxKey(const QString& collection, const QString& key);
// A key in "migration_backups" made of a prefix and a record's key; when that is too long for the
// store, the record key's SHA-256 stands in for it (the backup itself names the whole key).
QString backupKeyFor(const QString& prefix, const QString& recordKey);

// Adds the damaged record to a backup: its text, or base64 when the bytes are not UTF-8.
void describeUnreadable(const StoredRecord& stored, Json& backup);

} // namespace tpos

#pragma once

#include "core/offline/sync_status.h"
#include "core/utils/json.h"
#include "core/utils/utc_time.h"

#include <QString>
#include <optional>
#include <string_view>

namespace tpos {

// The delivery fields a copy of a queue entry replaces; see OfflineQueueEntry::copyWith.
struct OfflineQueueEntryChanges {
    std::optional<int> attempts;
    std::optional<QString> errorMessage;
    std::optional<UtcTime> nextAttemptAt;
    std::optional<QString> blockedReason;
    bool clearErrorMessage = false;
    bool clearNextAttemptAt = false;
    bool clearBlockedReason = false;
};

// One change the server must learn of, as stored in the outbound queue. Identity fields never
// change after creation; the delivery fields change only through copyWith.
struct OfflineQueueEntry {
    QString id;             // UUID v4; the record's key in "sync_queue"
    QString idempotencyKey; // at most one entry per key is ever queued
    QString operation;      // "create", "update", "refund", "void", "open", "close", ...
    QString entityType;     // "pos_invoice", "pos_shift", ...
    QString entityUuid;     // the changed record
    Json payload = Json::object();
    UtcTime createdAt;
    SyncStatus status = SyncStatus::pending;
    int attempts = 0; // failed or conflicting sends so far
    std::optional<QString> errorMessage;
    std::optional<UtcTime> nextAttemptAt;
    std::optional<QString> blockedReason;

    // Reads a stored record leniently (see the cpp). Throws OfflineStoreFormatError when the record is
    // not an object or its "payload" is neither an object nor null.
    static OfflineQueueEntry fromJson(const Json& record);
    // The entry of a stored record's compact text without its payload (left empty), read from the
    // members toJson writes before and after the payload alone; none for a text of any other shape,
    // which only a whole decode can read. For indexing a queue of months of accepted sales.
    static std::optional<OfflineQueueEntry> withoutPayloadFromText(std::string_view text);
    // All twelve keys, every time, in a fixed order.
    Json toJson() const;

    using Changes = OfflineQueueEntryChanges;
    // A copy with the given status; each optional field takes the given value, else keeps its own,
    // and becomes null when its clear flag is set.
    OfflineQueueEntry copyWith(SyncStatus newStatus, const Changes& changes = {}) const;

    // A payload value's text form; none when absent or null.
    std::optional<QString> payloadText(const char* key) const;

    friend bool operator==(const OfflineQueueEntry&, const OfflineQueueEntry&) = default;
};

} // namespace tpos

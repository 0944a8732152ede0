#include "core/offline/offline_queue_entry.h"

#include "core/offline/offline_store.h"
#include "core/utils/bounded_json.h"
#include "core/utils/json_read.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tpos {

namespace {

// A stored value's text form, exactly as stored: queue records are our own, so texts are not
// trimmed (an error text or key read back is the one written). None for absent and null.
std::optional<QString> textForm(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return toQString(it->get_ref<const std::string&>());
    if (it->is_structured()) return jsonText(*it);
    return JsonRead::asText(*it);
}

std::optional<UtcTime> timeOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return UtcTime::parse(toQString(it->get_ref<const std::string&>()));
}

// A number truncated toward zero, else integer text, else 0.
int attemptsOf(const Json& object) {
    const auto it = object.find("attempts");
    if (it == object.end()) return 0;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (it->is_number()) {
        const double number = std::trunc(it->get<double>());
        if (std::isnan(number)) return 0;
        return static_cast<int>(std::clamp(number, lowest, highest));
    }
    if (it->is_string()) {
        bool ok = false;
        const int value = toQString(it->get_ref<const std::string&>()).toInt(&ok, 10);
        return ok ? value : 0;
    }
    return 0;
}

Json timeOrNull(const std::optional<UtcTime>& time) {
    return time ? Json(time->toIsoString()) : Json();
}
} // namespace

OfflineQueueEntry OfflineQueueEntry::fromJson(const Json& record) {
    if (!record.is_object()) throw OfflineStoreFormatError("a sync_queue record is not a JSON object");
    OfflineQueueEntry entry;
    entry.id = textForm(record, "id").value_or(QString());
    entry.idempotencyKey = textForm(record, "idempotency_key").value_or(entry.id);
    entry.operation = textForm(record, "operation").value_or(QStringLiteral("sync"));
    entry.entityType = textForm(record, "entity_type").value_or(QStringLiteral("entity"));
    entry.entityUuid = textForm(record, "local_offline_uuid").value_or(QString());

    const auto payload = record.find("payload");
    if (payload != record.end() && !payload->is_null()) {
        if (!payload->is_object()) {
            throw OfflineStoreFormatError("sync_queue entry " + toStdString(entry.id) +
                                          ": \"payload\" is not a JSON object");
        }
        entry.payload = *payload;
    }
    entry.createdAt = timeOf(record, "created_at").value_or(UtcTime::fromMicros(0));
    const auto status = record.find("status");
    entry.status = status == record.end() ? SyncStatus::pending : syncStatusFromJson(*status);
    entry.attempts = attemptsOf(record);
    entry.errorMessage = textForm(record, "error_message");
    entry.nextAttemptAt = timeOf(record, "next_attempt_at");
    entry.blockedReason = textForm(record, "blocked_reason");
    return entry;
}

Json OfflineQueueEntry::toJson() const {
    Json record = Json::object();
    record["id"] = id;
    record["idempotency_key"] = idempotencyKey;
    record["operation"] = operation;
    record["entity_type"] = entityType;
    record["local_offline_uuid"] = entityUuid;
    record["payload"] = payload;
    record["created_at"] = createdAt.toIsoString();
    record["status"] = syncStatusName(status);
    record["attempts"] = attempts;
    record["error_message"] = JsonRead::textOrNull(errorMessage);
    record["next_attempt_at"] = timeOrNull(nextAttemptAt);
    record["blocked_reason"] = JsonRead::textOrNull(blockedReason);
    return record;
}

std::optional<OfflineQueueEntry> OfflineQueueEntry::withoutPayloadFromText(std::string_view text) {
    // toJson writes the identity first and the delivery fields after the payload. Inside a text a
    // quote is always escaped, so ',"' is the start of a member: the first ',"payload":' is the
    // record's own, and the last ',"created_at":' is the record's own when the record ends with it.
    // Joined, the two parts are the record without its payload; a tail that starts inside the
    // payload closes one object too many and the join does not parse.
    static constexpr std::string_view payloadKey = ",\"payload\":";
    static constexpr std::string_view createdKey = ",\"created_at\":";
    if (!text.starts_with("{\"id\":")) return std::nullopt;
    const std::size_t payload = text.find(payloadKey);
    const std::size_t created = text.rfind(createdKey);
    if (payload == std::string_view::npos || created == std::string_view::npos || created <= payload)
        return std::nullopt;
    std::string joined;
    joined.reserve(payload + text.size() - created);
    joined.append(text.substr(0, payload)).append(text.substr(created));
    const BoundedJson::Result read = BoundedJson::read(joined, BoundedJson::storedDepth);
    if (!read.ok() || !read.value.is_object()) return std::nullopt;
    for (const char* key :
         {"id", "idempotency_key", "operation", "entity_type", "local_offline_uuid", "created_at", "status",
          "attempts", "error_message", "next_attempt_at", "blocked_reason"})
        if (!read.value.contains(key)) return std::nullopt;
    if (read.value.size() != 11) return std::nullopt;
    return fromJson(read.value);
}

OfflineQueueEntry OfflineQueueEntry::copyWith(SyncStatus newStatus, const Changes& changes) const {
    OfflineQueueEntry copy = *this;
    copy.status = newStatus;
    if (changes.attempts) copy.attempts = *changes.attempts;
    if (changes.clearErrorMessage)
        copy.errorMessage.reset();
    else if (changes.errorMessage)
        copy.errorMessage = changes.errorMessage;
    if (changes.clearNextAttemptAt)
        copy.nextAttemptAt.reset();
    else if (changes.nextAttemptAt)
        copy.nextAttemptAt = changes.nextAttemptAt;
    if (changes.clearBlockedReason)
        copy.blockedReason.reset();
    else if (changes.blockedReason)
        copy.blockedReason = changes.blockedReason;
    return copy;
}

std::optional<QString> OfflineQueueEntry::payloadText(const char* key) const {
    return textForm(payload, key);
}

} // namespace tpos

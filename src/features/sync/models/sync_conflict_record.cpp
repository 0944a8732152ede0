#include "features/sync/models/sync_conflict_record.h"

#include "core/utils/json_read.h"

namespace tpos {

namespace {
std::optional<QString> textOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return JsonRead::asRawText(*it);
}

Json payloadOf(const Json& object, const char* key, const char* jsonKey) {
    const char* chosen = object.contains(key) && !object.at(key).is_null() ? key : jsonKey;
    const auto it = object.find(chosen);
    return it != object.end() && it->is_object() ? *it : Json::object();
}
} // namespace

SyncConflictRecord SyncConflictRecord::fromJson(const Json& object) {
    SyncConflictRecord record;
    if (!object.is_object()) return record;
    record.id = textOf(object, "id").value_or(QString());
    record.uuid = textOf(object, "uuid").value_or(QString());
    record.entityType = textOf(object, "entity_type").value_or(QStringLiteral("entity"));
    record.entityId = textOf(object, "entity_id");
    record.entityUuid = textOf(object, "entity_uuid");
    record.status = textOf(object, "status").value_or(QStringLiteral("open"));
    record.clientPayload = payloadOf(object, "client_payload", "client_payload_json");
    record.serverPayload = payloadOf(object, "server_payload", "server_payload_json");
    return record;
}

QString SyncConflictRecord::localKey() const {
    if (entityUuid && !entityUuid->trimmed().isEmpty()) return entityUuid->trimmed();
    if (entityId && !entityId->trimmed().isEmpty()) return entityId->trimmed();
    return uuid;
}

} // namespace tpos

#include "features/sync/models/sync_conflict_record.h"

#include "core/utils/json_read.h"

namespace tpos {

namespace {
Json conflictPayloadOf(const Json& object, const char* key, const char* jsonKey) {
    const char* chosen = object.contains(key) && !object.at(key).is_null() ? key : jsonKey;
    const auto it = object.find(chosen);
    return it != object.end() && it->is_object() ? *it : Json::object();
}
} // namespace

SyncConflictRecord SyncConflictRecord::fromJson(const Json& object) {
    SyncConflictRecord record;
    if (!object.is_object()) return record;
    record.id = JsonRead::rawText(object, "id").value_or(QString());
    record.uuid = JsonRead::rawText(object, "uuid").value_or(QString());
    record.entityType = JsonRead::rawText(object, "entity_type").value_or(QStringLiteral("entity"));
    record.entityId = JsonRead::rawText(object, "entity_id");
    record.entityUuid = JsonRead::rawText(object, "entity_uuid");
    record.status = JsonRead::rawText(object, "status").value_or(QStringLiteral("open"));
    record.clientPayload = conflictPayloadOf(object, "client_payload", "client_payload_json");
    record.serverPayload = conflictPayloadOf(object, "server_payload", "server_payload_json");
    return record;
}

QString SyncConflictRecord::localKey() const {
    if (entityUuid && !entityUuid->trimmed().isEmpty()) return entityUuid->trimmed();
    if (entityId && !entityId->trimmed().isEmpty()) return entityId->trimmed();
    return uuid;
}

} // namespace tpos

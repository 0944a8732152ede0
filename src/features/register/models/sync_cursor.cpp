#include "features/register/models/sync_cursor.h"

#include "core/api/register_json.h"

namespace tpos {

SyncCursor SyncCursor::fromJson(const Json& value) {
    SyncCursor cursor;
    if (value.is_string()) {
        cursor.value = toQString(value.get<std::string>());
    } else if (value.is_object()) {
        if (const Json* raw = RegisterJson::pick(value, {"value"}))
            cursor.value = RegisterJson::rawText(*raw);
        if (const Json* at = RegisterJson::pick(value, {"updated_at"}); at && at->is_string()) {
            cursor.updatedAt = UtcTime::parse(toQString(at->get<std::string>()));
        }
    }
    return cursor;
}

Json SyncCursor::toJson() const {
    Json json = Json::object();
    json["value"] = value;
    json["updated_at"] = updatedAt ? Json(updatedAt->toIsoString()) : Json();
    return json;
}

} // namespace tpos

#pragma once

#include "core/utils/json.h"

#include <QString>
#include <optional>

namespace tpos {

// A conflict as the server lists it.
struct SyncConflictRecord {
    QString id;   // the server's conflict id
    QString uuid; // the pushed queue entry's id, when the conflict came from a push
    QString entityType = QStringLiteral("entity");
    std::optional<QString> entityId;
    std::optional<QString> entityUuid;
    QString status = QStringLiteral("open");
    Json clientPayload = Json::object();
    Json serverPayload = Json::object();

    static SyncConflictRecord fromJson(const Json& object);
    // The local record's key: the entity UUID, else the entity id (both trimmed), else the uuid.
    QString localKey() const;
};

} // namespace tpos

#pragma once

#include "core/utils/json.h"

#include <QString>

namespace tpos {

// Where a queue entry stands in its way to the server. Stored by name.
enum class SyncStatus {
    pending,  // waiting to be sent (new, or put back by a manual retry)
    syncing,  // taken into a push batch that has not finished
    synced,   // accepted by the server; the entry stays in the queue
    failed,   // the last attempt failed; due again at its next attempt time
    conflict, // the server reported a conflict
    blocked,  // automatic retries are exhausted; only a manual retry puts it back
};

QString syncStatusName(SyncStatus status);
// The status whose name equals the stored text exactly; anything else (other letter case, missing,
// not a text) reads as pending.
SyncStatus syncStatusFromJson(const Json& value);

} // namespace tpos

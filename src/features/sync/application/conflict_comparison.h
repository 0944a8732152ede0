#pragma once

#include "core/utils/json.h"
#include "features/sync/models/sync_conflict_record.h"

#include <QStringList>

namespace tpos {

// How the device's and the server's versions of a conflict differ, and the version a person edits
// for a manual decision.
namespace ConflictComparison {

// The client payload's keys in their order, then the keys only the server payload has; a key is
// changed when the JSON texts of its two values differ (a missing key reads as null).
QStringList changedFields(const SyncConflictRecord& record);

// The server's version with the device's values laid over it: the server's keys in their order
// (a key the device also has takes the device's value), then the keys only the device has.
Json manualStartingPoint(const SyncConflictRecord& record);

// A JSON object parsed from edited text; throws with the parser's message for text that is no
// JSON, and "The payload must be a JSON object." for any other value.
Json parseManualPayload(const QString& text);

} // namespace ConflictComparison
} // namespace tpos

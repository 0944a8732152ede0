#pragma once

#include "core/utils/json.h"
#include "core/utils/utc_time.h"

#include <QString>
#include <optional>

namespace tpos {

// The rewrites that bring records of earlier versions to their current shape. Each works on a
// copy, writes its keys in a fixed order, and maps a record it already produced to the same
// record, so a step that runs twice changes nothing the second time.
namespace LegacyRecordShapes {

// "sync_queue": identity, status, attempts and payload of a queue entry. `now` stands in for a
// missing creation time.
Json queueEntry(Json record, UtcTime now);
std::optional<QString> queueEntryKey(const Json& record); // id, else uuid

// Money to fils.
Json invoice(Json record);
std::optional<QString> invoiceKey(const Json& record); // local_offline_uuid, else id
Json activeCart(Json record);
Json heldCart(Json record);
Json shift(Json record);
Json cashMovement(Json record);
std::optional<QString> localIdKey(const Json& record); // local_id, else uuid, else id (shifts, cash)

// Printers, print jobs and conflicts.
Json printer(Json record);
// The address a printer record names, from its URI or from host, Bluetooth or USB fields.
std::optional<QString> printerAddress(const Json& record);
Json printJob(Json record, UtcTime now);
Json conflict(Json record);
std::optional<QString> conflictKey(const Json& record); // id, else uuid, else entity_uuid

// Reliability fields.
Json stockMovement(Json record);
Json couponVerification(Json record);

std::optional<QString> idKey(const Json& record);   // id
std::optional<QString> codeKey(const Json& record); // code

} // namespace LegacyRecordShapes
} // namespace tpos

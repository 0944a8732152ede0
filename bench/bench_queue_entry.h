#pragma once

#include "core/offline/offline_queue_entry.h"
#include "core/utils/json.h"
#include "core/utils/utc_time.h"
#include "core/utils/uuid.h"

#include <QString>

// The payload of a three-line sale's queue entry, as the queue benchmarks store it.
inline tpos::Json benchInvoicePayload(int n) {
    tpos::Json payload = tpos::Json::object();
    payload["invoice_uuid"] = tpos::toStdString(QStringLiteral("inv-%1").arg(n));
    payload["shift_uuid"] = "shift-1";
    payload["total_fils"] = 12500 + n;
    payload["paid_amount_fils"] = 12500 + n;
    tpos::Json line = tpos::Json::object();
    line["product_id"] = "p-1";
    line["quantity"] = 2;
    line["unit_price_fils"] = 6250;
    payload["items"] = tpos::Json::array({line, line, line});
    return payload;
}

// Sale number n's queue entry, still pending, as the queue writes one.
inline tpos::OfflineQueueEntry benchInvoiceEntry(int n, tpos::UtcTime createdAt) {
    tpos::OfflineQueueEntry entry;
    entry.id = tpos::uuidV4();
    entry.entityType = QStringLiteral("pos_invoice");
    entry.operation = QStringLiteral("create");
    entry.entityUuid = QStringLiteral("inv-%1").arg(n);
    entry.idempotencyKey = QStringLiteral("pos_invoice:create:") + entry.entityUuid;
    entry.payload = benchInvoicePayload(n);
    entry.createdAt = createdAt;
    return entry;
}

#include "core/sync/local_conflict_record.h"

#include "core/utils/json_read.h"

namespace tpos {

namespace {
Json objectOrEmpty(const Json& value) {
    return value.is_object() ? value : Json::object();
}

// The shape of the conflicts a pull finds.
Json pulledConflict(const QString& id, const QString& entityType, const QString& entityUuid,
                    const char* reason, const Json& serverPayload, const Json& clientPayload, UtcTime now) {
    Json record = Json::object();
    record["id"] = id;
    record["entity_type"] = entityType;
    record["entity_uuid"] = entityUuid;
    record["status"] = "open";
    record["reason_code"] = reason;
    record["server_payload"] = serverPayload;
    record["client_payload"] = objectOrEmpty(clientPayload);
    record["financial_impact_fils"] = 0;
    record["created_at"] = now.toIsoString();
    record["source"] = "server_pull";
    return record;
}
} // namespace

Json LocalConflictRecord::forPushResult(const OfflineQueueEntry& entry, const Json& result, UtcTime now) {
    Json record = objectOrEmpty(result);
    const QString reason =
        JsonRead::text(record, {"error_code"})
            .value_or(JsonRead::text(record, {"error"}).value_or(QStringLiteral("sync_conflict")));
    const Json serverPayload = objectOrEmpty(record.value("server_payload", Json()));
    record["id"] = entry.id;
    record["uuid"] = entry.id;
    record["entity_type"] = entry.entityType;
    record["entity_uuid"] = entry.entityUuid;
    record["operation"] = entry.operation;
    record["local_offline_uuid"] = entry.entityUuid;
    record["client_payload"] = entry.payload;
    record["server_payload"] = serverPayload;
    record["status"] = "open";
    record["reason_code"] = reason;
    record["financial_impact_fils"] = financialImpact(entry.payload);
    record["created_at"] = now.toIsoString();
    record["source"] = "push_result";
    return record;
}

QString LocalConflictRecord::serverListedId(const Json& conflict, UtcTime now) {
    QString key = JsonRead::rawText(conflict, "local_offline_uuid").value_or(QString());
    if (key.isEmpty()) key = JsonRead::rawText(conflict, "id").value_or(QString());
    if (key.isEmpty()) key = QString::number(now.micros());
    return key;
}

Json LocalConflictRecord::forServerListed(Json conflict) {
    if (!conflict.contains("status")) conflict["status"] = "open";
    if (!conflict.contains("source")) conflict["source"] = "server_pull";
    return conflict;
}

QString LocalConflictRecord::stockBalanceId(const QString& stockKey) {
    return QStringLiteral("stock-balance:") + stockKey;
}

Json LocalConflictRecord::forStockBelowPendingSales(const QString& stockKey, const Json& serverPayload,
                                                    const Json& previousBalance, UtcTime now) {
    return pulledConflict(stockBalanceId(stockKey), QStringLiteral("stock_balance"), stockKey,
                          "server_stock_below_pending_offline_sales", serverPayload, previousBalance, now);
}

QString LocalConflictRecord::serverDeletionId(const QString& entityType, const QString& identifier) {
    return QStringLiteral("server-delete:") + entityType + QLatin1Char(':') + identifier;
}

Json LocalConflictRecord::forServerDeletion(const QString& entityType, const QString& identifier,
                                            const Json& change, const Json& localRecord, UtcTime now) {
    return pulledConflict(serverDeletionId(entityType, identifier), entityType, identifier,
                          "server_requested_financial_record_deletion", change, localRecord, now);
}

QString LocalConflictRecord::receiptNotQueuedId(const QString& invoiceUuid) {
    return QStringLiteral("post-sale:print:") + invoiceUuid;
}

Json LocalConflictRecord::forReceiptNotQueued(const QString& invoiceUuid, const QString& reasonCode,
                                              const std::optional<Json>& existing, const QString& newUuid,
                                              UtcTime now) {
    const Json previous = existing ? objectOrEmpty(*existing) : Json::object();
    const auto earlierText = [&](const char* key) { return JsonRead::rawText(previous, key); };
    Json clientPayload = Json::object();
    clientPayload["invoice_uuid"] = invoiceUuid;
    clientPayload["document_type"] = "receipt";
    Json record = Json::object();
    record["id"] = receiptNotQueuedId(invoiceUuid);
    record["uuid"] = earlierText("uuid").value_or(newUuid);
    record["entity_type"] = "print_job";
    record["entity_uuid"] = invoiceUuid;
    record["status"] = "open";
    record["reason_code"] = reasonCode;
    record["financial_impact_fils"] = 0;
    record["client_payload"] = clientPayload;
    record["server_payload"] = Json::object();
    record["created_at"] = earlierText("created_at").value_or(now.toIsoString());
    record["updated_at"] = now.toIsoString();
    record["source"] = "post_sale_completion";
    return record;
}

std::int64_t LocalConflictRecord::financialImpact(const Json& payload) {
    if (!payload.is_object()) return 0;
    for (const char* key : {"amount_fils", "total_fils", "discount_fils"}) {
        const auto it = payload.find(key);
        if (it == payload.end()) continue;
        const auto value = JsonRead::asRoundedInteger(*it, JsonRead::Rounding::truncate, true);
        if (value) return *value;
    }
    return 0;
}

} // namespace tpos

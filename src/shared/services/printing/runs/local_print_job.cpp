#include "shared/services/printing/runs/local_print_job.h"

#include "core/utils/clock.h"
#include "core/utils/json_read.h"

#include <algorithm>

namespace tpos {

namespace {
Json optionalText(const std::optional<QString>& text) {
    return text ? Json(*text) : Json();
}
Json optionalTime(const std::optional<UtcTime>& time) {
    return time ? Json(time->toIsoString()) : Json();
}
} // namespace

QString localPrintJobStatusName(LocalPrintJobStatus status) {
    switch (status) {
    case LocalPrintJobStatus::pending: return QStringLiteral("pending");
    case LocalPrintJobStatus::printing: return QStringLiteral("printing");
    case LocalPrintJobStatus::failed: return QStringLiteral("failed");
    case LocalPrintJobStatus::completed: return QStringLiteral("completed");
    case LocalPrintJobStatus::cancelled: return QStringLiteral("cancelled");
    }
    return QStringLiteral("pending");
}

LocalPrintJobStatus localPrintJobStatusFromJson(const Json& value) {
    const QString word = JsonRead::asText(value).value_or(QString()).toLower();
    static const QStringList printing{QStringLiteral("processing"), QStringLiteral("printing")};
    static const QStringList completed{QStringLiteral("printed"), QStringLiteral("complete"),
                                       QStringLiteral("completed"), QStringLiteral("success")};
    static const QStringList cancelled{QStringLiteral("cancelled"), QStringLiteral("canceled")};
    static const QStringList failed{QStringLiteral("failed"), QStringLiteral("error")};
    if (printing.contains(word)) return LocalPrintJobStatus::printing;
    if (completed.contains(word)) return LocalPrintJobStatus::completed;
    if (cancelled.contains(word)) return LocalPrintJobStatus::cancelled;
    if (failed.contains(word)) return LocalPrintJobStatus::failed;
    return LocalPrintJobStatus::pending;
}

Json LocalPrintJob::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["type"] = type;
    json["document_type"] = type;
    json["invoice_reference"] = optionalText(invoiceReference);
    json["printer_id"] = optionalText(printerId);
    json["payload"] = payload;
    // Before "created_at": the job index reads the plain values from there to the end.
    json["last_error_values"] = lastErrorValues.is_object() ? lastErrorValues : Json();
    json["created_at"] = createdAt.toIsoString();
    json["status"] = localPrintJobStatusName(status);
    json["copy_count"] = copyCount;
    json["attempt_count"] = attemptCount;
    json["last_error"] = optionalText(lastError);
    json["last_attempt_at"] = optionalTime(lastAttemptAt);
    json["completed_at"] = optionalTime(completedAt);
    json["claim_token"] = optionalText(claimToken);
    json["claimed_at"] = optionalTime(claimedAt);
    json["uncertain_result"] = uncertainResult;
    return json;
}

LocalPrintJob LocalPrintJob::fromJson(const Json& json, UtcTime now) {
    LocalPrintJob job;
    job.id = JsonRead::textOr(json, {"id"});
    job.type = JsonRead::textOr(json, {"type", "document_type"}, QStringLiteral("receipt"));
    job.invoiceReference = JsonRead::text(json, {"invoice_reference", "invoice_uuid"});
    job.printerId = JsonRead::text(json, {"printer_id"});
    // A payload that is not a map reads as empty: the job then fails for want of a printer
    // instead of making the whole queue unreadable.
    job.payload = JsonRead::objectOr(json, {"payload"});
    job.createdAt = JsonRead::time(json, {"created_at"}).value_or(now);
    job.status =
        localPrintJobStatusFromJson(json.is_object() && json.contains("status") ? json["status"] : Json());

    const auto countOf = [&](const char* key, const char* older) -> std::optional<std::int64_t> {
        if (const Json* value = JsonRead::find(json, {key})) {
            if (auto count = JsonRead::asTruncatedInteger(*value)) return count;
        }
        if (const Json* value = JsonRead::find(json, {older})) return JsonRead::asTruncatedInteger(*value);
        return std::nullopt;
    };
    job.copyCount =
        static_cast<int>(std::clamp<std::int64_t>(countOf("copy_count", "copies").value_or(1), 1, maxCopies));
    job.attemptCount =
        std::clamp<std::int64_t>(countOf("attempt_count", "attempts").value_or(0), 0, maxAttempts);

    job.lastError = JsonRead::text(json, {"last_error", "error"});
    if (const Json* values = JsonRead::find(json, {"last_error_values"}); values && values->is_object())
        job.lastErrorValues = *values;
    job.lastAttemptAt = JsonRead::time(json, {"last_attempt_at"});
    job.completedAt = JsonRead::time(json, {"completed_at"});
    job.claimToken = JsonRead::text(json, {"claim_token"});
    job.claimedAt = JsonRead::time(json, {"claimed_at"});
    const auto uncertain = json.is_object() ? json.find("uncertain_result") : json.end();
    job.uncertainResult =
        json.is_object() && uncertain != json.end() && uncertain->is_boolean() && uncertain->get<bool>();
    return job;
}

LocalPrintJob LocalPrintJob::fromJson(const Json& json) {
    return fromJson(json, SystemClock().now());
}

} // namespace tpos

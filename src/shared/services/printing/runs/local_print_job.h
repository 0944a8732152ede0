#pragma once

#include "core/utils/json.h"
#include "core/utils/utc_time.h"

#include <QString>
#include <optional>

namespace tpos {

// Declared in this order; stored by name.
enum class LocalPrintJobStatus { pending, printing, failed, completed, cancelled };

QString localPrintJobStatusName(LocalPrintJobStatus status);
// The stored text, trimmed and lower-cased, with the older words ("queued", "printed", "canceled",
// "error" ...) accepted; anything unknown, null included, is pending.
LocalPrintJobStatus localPrintJobStatusFromJson(const Json& value);

// One document waiting in, or done by, the print queue: the collection "print_jobs" keyed by `id`.
// The payload freezes printer, settings and document, so a job prints the same after a restart
// and after the settings changed. A job is never edited in place: a change stores a new record
// under the same key.
struct LocalPrintJob {
    static inline const QString collection = QStringLiteral("print_jobs");
    static constexpr int maxCopies = 100;
    static constexpr std::int64_t maxAttempts = 1000000;

    QString id;
    QString type = QStringLiteral("receipt"); // "receipt", "kitchen_ticket", "shift_report", "test_print"
    std::optional<QString> invoiceReference;  // invoice UUID, shift id, or none (test pages)
    std::optional<QString> printerId;
    Json payload = Json::object();
    UtcTime createdAt;
    LocalPrintJobStatus status = LocalPrintJobStatus::pending;
    int copyCount = 1;
    std::int64_t attemptCount = 0;
    std::optional<QString> lastError; // a failure's code (PrintFailure); older records: its text
    Json lastErrorValues;             // the values that failure's sentence names; null when none
    std::optional<UtcTime> lastAttemptAt;
    std::optional<UtcTime> completedAt;
    std::optional<QString> claimToken;
    std::optional<UtcTime> claimedAt;
    bool uncertainResult = false; // may have printed although the attempt failed

    // Every key always written, absent values as null, in the stored order.
    Json toJson() const;
    // Lenient: older keys are read, counts clamped, an unreadable creation time is `now`.
    static LocalPrintJob fromJson(const Json& json, UtcTime now);
    static LocalPrintJob fromJson(const Json& json);

    friend bool operator==(const LocalPrintJob&, const LocalPrintJob&) = default;
};

} // namespace tpos

#pragma once

#include "core/utils/json.h"
#include "core/utils/utc_time.h"
#include "features/invoices/models/pos_invoice.h"

#include <QString>
#include <optional>

namespace tpos {

// How far a sale commit got. Only ever moves forward. Stored by name.
enum class LocalSaleCommitStatus { prepared, invoicePersisted, localComplete, acknowledged };

QString localSaleCommitStatusName(LocalSaleCommitStatus status);
// Any text that names no status reads as prepared.
LocalSaleCommitStatus localSaleCommitStatusFromJson(const Json& value);

// The record a sale writes before anything else, in "sale_commits" under the cart session id: the
// complete invoice, so a sale stopped half-way is finished with the same invoice instead of a
// second one.
struct LocalSaleCommit {
    QString cartSessionId;
    PosInvoice invoice;
    LocalSaleCommitStatus status = LocalSaleCommitStatus::prepared;
    UtcTime createdAt;
    std::optional<UtcTime> updatedAt;

    // An "invoice" that is not a map throws JsonTypeError; a missing one reads as an invoice of
    // defaults. `now` stands in for a missing "created_at".
    static LocalSaleCommit fromJson(const Json& object, std::optional<UtcTime> now = std::nullopt);
    // Also writes "invoice_uuid" for readers of the raw record.
    Json toJson() const;

    friend bool operator==(const LocalSaleCommit&, const LocalSaleCommit&) = default;
};

} // namespace tpos

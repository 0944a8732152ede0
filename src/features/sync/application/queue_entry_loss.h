#pragma once

#include "core/money/fils_money.h"
#include "core/offline/offline_queue_entry.h"

#include <QString>
#include <optional>

namespace tpos {

// What deleting an outbound entry loses for good: a sale, a void or a refund that never reached the
// server leaves the server's books short of money taken or given back. Such entries are kept unless
// an employee who may change the terminal's settings confirms.
struct QueueEntryLoss {
    enum class Kind { sale, voidSale, refund, paymentChange, other };

    Kind kind = Kind::other;
    QString reference;              // queue number, else the start of the record's local id
    std::optional<Fils> amountFils; // the sale's total or the refunded amount, when known

    // Sales, voids, refunds and payment changes of invoices.
    bool needsSettingsApproval() const { return kind != Kind::other; }

    static QueueEntryLoss of(const OfflineQueueEntry& entry);
};

} // namespace tpos

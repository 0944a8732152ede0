#pragma once

#include "core/utils/json.h"
#include "shared/services/printing/layouts/receipt_line.h"

#include <QString>
#include <optional>

namespace tpos {

// What the kitchen must prepare, or what changed in an order it already has: quantities large,
// additions with "+", removals with their minus sign and their modifiers listed with "-". Written in
// the kitchen's language ("kitchen_language"), item names included. Never fails on missing values.
class KitchenTicketLayout {
public:
    static ReceiptLines lines(const Json& payload, const Json& settings);
    // "ar", "en" or "both": the language a ticket with these frozen settings is printed in, that of
    // "kitchen_language" (never the receipt's "language").
    static QString documentLanguage(const Json& settings);

    // An integer as it is, another number truncated, a text read as an integer; none otherwise.
    static std::optional<qint64> integer(const Json& value);
    // Local YYYY/MM/DD HH:mm of an ISO-8601 value; its text when unreadable, "-" for null.
    static QString formatDate(const Json& value);
};

} // namespace tpos

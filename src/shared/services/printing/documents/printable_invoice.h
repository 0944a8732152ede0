#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"

#include <QString>
#include <optional>

namespace tpos {

// The invoice as printing reads it: the invoice's stored record (the map its toJson writes, lines
// as their toJson maps) and its short order number. Printing freezes the whole record into a job,
// so it needs nothing else of the typed invoice; the typed invoice is turned into this with
// {invoice.toJson(), invoice.displayOrderNumber()}.
class PrintableInvoice {
public:
    PrintableInvoice(Json record, std::optional<QString> displayOrderNumber);

    const Json& record() const { return _record; }
    const std::optional<QString>& displayOrderNumber() const { return _displayOrderNumber; }

    QString localOfflineUuid() const;
    std::optional<QString> invoiceNumber() const;
    // The lines ("items"), only the maps among them.
    Json lines() const;
    // A money field of the stored form ("total_fils" ...); 0 when absent.
    Fils fils(const char* key) const;
    // A field as stored (null when absent).
    Json field(const char* key) const;

private:
    Json _record;
    std::optional<QString> _displayOrderNumber;
};

} // namespace tpos

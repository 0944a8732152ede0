#pragma once

#include "core/utils/json.h"
#include "shared/services/printing/layouts/receipt_line.h"

#include <QString>
#include <functional>

namespace tpos {

// Spells an amount in Arabic words ("فقط ... لا غير") for a currency code.
using AmountInWords = std::function<QString(const QString& currencyCode, double amount)>;

// The customer receipt (paid sale, reprint, open-order bill) as printed lines. It reads the frozen
// receipt map of the job's payload and its settings only, computes no money (every amount is printed
// as the text it is given) and never fails on missing or malformed values. A reprint (the payload's
// "reprint") is marked as a copy; a voided or refunded sale (the receipt's "status") says so, with
// the amount refunded.
class ReceiptLayout {
public:
    // `amountInWords` may be empty: the amount-in-words line is then left out.
    static ReceiptLines receiptLines(const Json& payload, const Json& settings,
                                     const AmountInWords& amountInWords = {});

    // "ar", "en" or "both": the language a receipt with these frozen settings is printed in.
    static QString documentLanguage(const Json& settings);
    // The text in brackets of the order box: service, table and website source.
    static QString orderTitle(const Json& receipt, const QString& lang);
    // 3 prints "3", 2.5 prints "2.50".
    static QString quantitySum(const Json& items);
};

} // namespace tpos

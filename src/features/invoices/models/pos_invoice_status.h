#pragma once

#include "core/utils/json.h"

#include <QString>

namespace tpos {

// Where a committed sale stands. Stored and sent by name.
enum class PosInvoiceStatus { paid, voided, refunded, partiallyRefunded };

QString posInvoiceStatusName(PosInvoiceStatus status); // "paid", "voided", "refunded", "partiallyRefunded"
// The status whose name equals the stored text exactly; any other value, and none, reads as paid.
PosInvoiceStatus posInvoiceStatusFromJson(const Json& value);

} // namespace tpos

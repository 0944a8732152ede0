#pragma once

#include <QString>

namespace tpos {

// The payment-method vocabulary stored on invoices and payments, sent to the server and printed.
// Any other code of 1 to 50 characters from a-z, 0-9 and "_" is a store's own method, kept as it is.
namespace PaymentMethodCode {
inline const QString cash = QStringLiteral("cash");
inline const QString knet = QStringLiteral("knet");
inline const QString card = QStringLiteral("card");
inline const QString other = QStringLiteral("other");
// The overall method of an invoice with two or more tender lines; never a single line's method.
inline const QString mixed = QStringLiteral("mixed");
} // namespace PaymentMethodCode

} // namespace tpos

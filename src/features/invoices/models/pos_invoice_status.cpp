#include "features/invoices/models/pos_invoice_status.h"

namespace tpos {

QString posInvoiceStatusName(PosInvoiceStatus status) {
    switch (status) {
    case PosInvoiceStatus::paid: return QStringLiteral("paid");
    case PosInvoiceStatus::voided: return QStringLiteral("voided");
    case PosInvoiceStatus::refunded: return QStringLiteral("refunded");
    case PosInvoiceStatus::partiallyRefunded: return QStringLiteral("partiallyRefunded");
    }
    return QStringLiteral("paid");
}

PosInvoiceStatus posInvoiceStatusFromJson(const Json& value) {
    if (!value.is_string()) return PosInvoiceStatus::paid;
    const QString text = toQString(value.get<std::string>());
    for (PosInvoiceStatus status :
         {PosInvoiceStatus::voided, PosInvoiceStatus::refunded, PosInvoiceStatus::partiallyRefunded}) {
        if (text == posInvoiceStatusName(status)) return status;
    }
    return PosInvoiceStatus::paid;
}

} // namespace tpos

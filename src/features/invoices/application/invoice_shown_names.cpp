#include "features/invoices/application/invoice_shown_names.h"

namespace tpos {

std::optional<QString> InvoiceShownNames::employee(const std::optional<QString>& id,
                                                   const std::optional<QString>& stored, bool arabic) const {
    if (id && !id->isEmpty()) {
        for (const Employee& record : _staff) {
            if (record.id != *id) continue;
            const std::optional<QString>& own = arabic ? record.nameAr : record.nameEn;
            if (own && !own->trimmed().isEmpty()) return own->trimmed();
        }
    }
    return stored;
}

QString InvoiceShownNames::cashier(const PosInvoice& invoice, bool arabic) const {
    const std::optional<QString> name = employee(invoice.cashierId, invoice.cashierName, arabic);
    return name && !name->trimmed().isEmpty() ? *name : invoice.cashierId;
}

QString InvoiceShownNames::registerName(const PosInvoice& invoice, const QString& languageCode) const {
    if (_register && !invoice.registerId.isEmpty() && _register->id == invoice.registerId) {
        const QString own = _register->shownName(languageCode).trimmed();
        if (!own.isEmpty()) return own;
    }
    return invoice.registerName.value_or(QString()).trimmed();
}

} // namespace tpos

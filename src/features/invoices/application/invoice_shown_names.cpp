#include "features/invoices/application/invoice_shown_names.h"

#include "core/localization/ui_language.h"
#include "core/utils/json_read.h"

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

QString InvoiceShownNames::storeName(const PosInvoice& invoice, const QString& languageCode) const {
    const std::optional<QString> storeId = JsonRead::text(_store, {"id"});
    if (storeId && !invoice.storeId.isEmpty() && *storeId == invoice.storeId) {
        const char* key = languageCode == QLatin1String(UiLanguage::arabic) ? "name_ar" : "name_en";
        const QString own = JsonRead::text(_store, {key}).value_or(QString()).trimmed();
        if (!own.isEmpty()) return own;
    }
    return invoice.storeName.value_or(QString()).trimmed();
}

} // namespace tpos

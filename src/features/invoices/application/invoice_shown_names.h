#pragma once

#include "features/invoices/models/pos_invoice.h"
#include "features/register/models/pos_register.h"
#include "features/staff/models/employee.h"

#include <QString>
#include <optional>
#include <vector>

namespace tpos {

// The staff, register and store names an invoice screen shows, in the screen's language. A sale
// stores the names as they were at the time in the language the terminal sold in; where this
// terminal's staff records or its register context have a name in the screen's language, that one
// shows instead. Without records (or without a name in that language) the stored names stand.
class InvoiceShownNames {
public:
    InvoiceShownNames() = default;
    // `store`: the register context's store record (with "id", "name_ar", "name_en"), or null.
    InvoiceShownNames(std::vector<Employee> staff, std::optional<PosRegister> thisRegister,
                      Json store = Json())
        : _staff(std::move(staff)), _register(std::move(thisRegister)), _store(std::move(store)) {}

    // The employee `id`'s name in the language where the staff record has one, else `stored`.
    std::optional<QString> employee(const std::optional<QString>& id, const std::optional<QString>& stored,
                                    bool arabic) const;
    // The invoice's cashier: the staff record's name, else the stored name, else the cashier's id.
    QString cashier(const PosInvoice& invoice, bool arabic) const;
    // The invoice's register: this terminal's register in the language when the sale was made on it,
    // else the stored name (trimmed); empty when neither has one.
    QString registerName(const PosInvoice& invoice, const QString& languageCode) const;
    // The invoice's store: this terminal's store in the language when the sale was made in it, else
    // the stored name (trimmed); empty when neither has one.
    QString storeName(const PosInvoice& invoice, const QString& languageCode) const;

private:
    std::vector<Employee> _staff;
    std::optional<PosRegister> _register;
    Json _store;
};

} // namespace tpos

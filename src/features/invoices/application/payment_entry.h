#pragma once

#include "core/money/fils_money.h"
#include "features/invoices/application/sale_checkout.h"
#include "features/payments/models/pos_payment_method.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tpos {

// What the payment dialog holds between redraws: the listed methods, the selected ones (never
// none), the amount texts and the manual card details. The dialog draws it and hands `entry()` to
// the checkout; a language switch redraws from it.
class PaymentEntry {
public:
    // The allocation of a split: the total against the amounts typed.
    struct Balance {
        enum class State { allocated, over, remaining };
        State state = State::allocated;
        // The absolute difference; amounts that together leave the fils range are over any total,
        // by at least the largest amount of fils, which is what this then holds.
        Fils amountFils = 0;
    };

    PaymentEntry() : _selected{QStringLiteral("cash")} {}

    // The listed methods changed (opening, a new catalogue): codes no longer listed are dropped,
    // and an empty selection takes the first listed method.
    void setMethods(std::vector<PosPaymentMethod> methods);
    const std::vector<PosPaymentMethod>& methods() const { return _methods; }

    const QStringList& selected() const { return _selected; }
    bool isSelected(const QString& code) const { return _selected.contains(code); }
    // A tap on a method's tile. A lone selected method stays selected. Adding a second method puts
    // the total in the first one's amount; the added method's amount is emptied.
    void toggle(const QString& code, Fils total);

    bool cashAlone() const { return _selected == QStringList{QStringLiteral("cash")}; }
    bool isSplit() const { return _selected.size() > 1; }
    bool anyNonCash() const;

    QString amountText(const QString& code) const { return _amounts.value(code); }
    void setAmountText(const QString& code, const QString& text) { _amounts.insert(code, text); }
    QString cashReceivedText;
    QString last4Text;
    QString noteText;
    QString error;

    // An amount as typed: unparsable or below 1 fils counts as 0.
    static Fils filsOf(const QString& text);
    // The sum of the selected methods' amounts; none when it leaves the fils range.
    std::optional<Fils> assignedFils() const;
    // None unless two or more methods are selected.
    std::optional<Balance> balance(Fils total) const;

    TenderEntry entry() const;

private:
    std::vector<PosPaymentMethod> _methods;
    QStringList _selected;
    QHash<QString, QString> _amounts;
};

} // namespace tpos

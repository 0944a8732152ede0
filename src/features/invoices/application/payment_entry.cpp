#include "features/invoices/application/payment_entry.h"

#include <limits>

namespace tpos {

void PaymentEntry::setMethods(std::vector<PosPaymentMethod> methods) {
    _methods = std::move(methods);
    QStringList kept;
    for (const QString& code : _selected) {
        for (const PosPaymentMethod& method : _methods) {
            if (method.code == code) {
                kept << code;
                break;
            }
        }
    }
    if (kept.isEmpty() && !_methods.empty()) kept << _methods.front().code;
    _selected = kept;
}

void PaymentEntry::toggle(const QString& code, Fils total) {
    error.clear();
    if (_selected.contains(code)) {
        if (_selected.size() > 1) _selected.removeAll(code);
        return;
    }
    const bool wasSingle = _selected.size() == 1;
    const QString previous = wasSingle ? _selected.front() : QString();
    _selected << code;
    if (wasSingle) _amounts.insert(previous, FilsMoney::formatKwdValue(total));
    _amounts.insert(code, QString());
}

bool PaymentEntry::anyNonCash() const {
    for (const QString& code : _selected) {
        if (code != QLatin1String("cash")) return true;
    }
    return false;
}

Fils PaymentEntry::filsOf(const QString& text) {
    const std::optional<Fils> fils = FilsMoney::parseKwd(text);
    return fils && *fils >= 1 ? *fils : 0;
}

std::optional<Fils> PaymentEntry::assignedFils() const {
    Fils sum = 0;
    for (const QString& code : _selected) {
        if (__builtin_add_overflow(sum, filsOf(_amounts.value(code)), &sum)) return std::nullopt;
    }
    return sum;
}

std::optional<PaymentEntry::Balance> PaymentEntry::balance(Fils total) const {
    if (!isSplit()) return std::nullopt;
    Balance balance;
    const std::optional<Fils> assigned = assignedFils();
    Fils over = 0;
    if (!assigned || __builtin_sub_overflow(*assigned, total, &over)) {
        balance.state = Balance::State::over;
        balance.amountFils = std::numeric_limits<Fils>::max();
        return balance;
    }
    if (over > 0) {
        balance.state = Balance::State::over;
        balance.amountFils = over;
    } else if (over < 0) {
        // Amounts of at least 0 less a total of at most the largest fils: never beyond negation.
        balance.state = Balance::State::remaining;
        balance.amountFils = -over;
    }
    return balance;
}

TenderEntry PaymentEntry::entry() const {
    TenderEntry entry;
    entry.selected = _selected;
    entry.amountTexts = _amounts;
    entry.cashReceivedText = cashReceivedText;
    entry.last4Text = last4Text;
    entry.noteText = noteText;
    return entry;
}

} // namespace tpos

#pragma once

#include "core/localization/app_localizations.h"
#include "core/localization/translation_table.h"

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

// Whether the code is one of the five above, whose names the terminal knows in both languages.
inline bool isStandard(const QString& code) {
    const QString key = code.trimmed().toLower();
    return key == cash || key == knet || key == card || key == other || key == mixed;
}

// Whether a label is only a standard method's own name, in either language ("نقدي" or "Cash" for
// cash): such a line is the method itself, whatever language the sale was rung up in.
inline bool isOwnName(const QString& code, const QString& label) {
    const QString key = code.trimmed().toLower();
    const QString text = label.trimmed();
    if (text.isEmpty() || !isStandard(key)) return false;
    for (const char* language : {"ar", "en"}) {
        const AppLocalizations names{QString::fromLatin1(language)};
        const QString own = key == cash   ? names.cash()
                            : key == knet ? names.knet()
                            : key == card ? names.card()
                            : key == mixed
                                ? names.mixedPayment()
                                : TranslationTable::screenText("receiptOtherMethod", names.languageCode());
        if (text.compare(own, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Whether a tender line's stored label can be shown in a language ("ar", "en", or "both" on paper).
// A line keeps the label of the language it was rung up in; for a standard method, a label in the
// other script is not shown (the method's own name in that language is), so an English screen or
// receipt never shows "نقدي" for cash. A store's own method keeps its label: it has no other name.
inline bool storedLabelFits(const QString& code, const QString& label, const QString& languageCode) {
    if (label.trimmed().isEmpty()) return false;
    if (!isStandard(code)) return true;
    bool arabic = false;
    bool latin = false;
    for (const QChar c : label) {
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            arabic = true;
        else if (c.isLetter() && c.unicode() < 0x0250)
            latin = true;
    }
    if (languageCode == QLatin1String("en")) return !arabic;
    if (languageCode == QLatin1String("both")) return latin;
    return arabic;
}
} // namespace PaymentMethodCode

} // namespace tpos

#pragma once

#include "core/utils/json.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tpos {

// Money is a signed count of fils (1/1000 KWD) everywhere; dinar text appears only at input and in
// legacy data.
using Fils = std::int64_t;

class FilsMoney {
public:
    // Dinar text (or a number read through its decimal text) to fils: Arabic-Indic and Persian
    // digits, Arabic separators, half up on the fourth decimal. None when unreadable.
    static std::optional<Fils> parseKwd(const Json& value);
    static std::optional<Fils> parseKwd(const QString& text);
    // Whole fils: an integer as it is, else its text form ("1500", "1500.000"); none otherwise.
    static std::optional<Fils> parseFils(const Json& value);
    // The fils value when it reads, else the dinar value converted; none when neither does.
    static std::optional<Fils> fromFields(const Json& filsValue, const Json& dinarValue);

    static QString formatKwdValue(Fils fils); // 1234 -> "1.234"
    // An amount as a person reads it in a language ("ar", "en"): three decimals and the language's
    // one currency sign, the translation table's "currencySuffix" that also stands beside every
    // amount field: 12500 -> "12.500 د.ك" in Arabic, "12.500 KWD" in English. Every screen writes
    // amounts with it; printed documents keep their own wording.
    static QString formatKwd(Fils fils, const QString& languageCode);
    // The currency sign of a language: "د.ك" in Arabic, "KWD" in English.
    static QString currencySign(const QString& languageCode);

    static QString normalizeNumericText(const QString& text);

    // The longest dinar text an amount field takes (a cash count, a split amount, a delivery fee):
    // ten whole digits, the point and three decimals. Any number of such amounts adds up within
    // fils, and nothing longer is ever kept only to be refused later.
    static constexpr int amountTextMaxLength = 14;
};

} // namespace tpos

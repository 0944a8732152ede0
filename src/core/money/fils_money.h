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
    static QString formatKwd(Fils fils);      // 12500 -> "12.500 KWD"

    static QString normalizeNumericText(const QString& text);

    // The longest dinar text an amount field takes (a cash count, a split amount, a delivery fee):
    // ten whole digits, the point and three decimals. Any number of such amounts adds up within
    // fils, and nothing longer is ever kept only to be refused later.
    static constexpr int amountTextMaxLength = 14;
};

inline QString formatKwd(Fils fils) {
    return FilsMoney::formatKwd(fils);
}

} // namespace tpos

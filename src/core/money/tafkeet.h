#pragma once

#include <QString>
#include <cstdint>

namespace tpos {

// An amount spelled out in Arabic words for receipts: "فقط <amount in words> لا غير".
class Tafkeet {
public:
    // Kuwaiti dinars ("KWD", "K.W.D") with fils, the Syrian pound in whole pounds, other currencies
    // with a hundredth sub-unit. The code is trimmed and upper-cased. Amounts below zero or of
    // 10^12 main units and more throw std::out_of_range.
    static QString convert(double amount, const QString& currencyCode);

    // 0 to 999 999 999 999 in words; std::out_of_range outside.
    static QString integerToArabic(std::int64_t number);

private:
    static QString convertGroup(int number); // 0..999
    static QString currencyName(const QString& code, std::int64_t count);
    static QString subunitName(const QString& code, std::int64_t count);
};

} // namespace tpos

#include "core/money/tafkeet.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <cmath>
#include <stdexcept>

namespace tpos {

namespace {

constexpr std::int64_t kLimit = 1'000'000'000'000; // first number with a group beyond the billions

const QString kJoiner = QStringLiteral(" و ");

const std::array<QString, 10> kUnits{QString(),
                                     QStringLiteral("واحد"),
                                     QStringLiteral("اثنان"),
                                     QStringLiteral("ثلاثة"),
                                     QStringLiteral("أربعة"),
                                     QStringLiteral("خمسة"),
                                     QStringLiteral("ستة"),
                                     QStringLiteral("سبعة"),
                                     QStringLiteral("ثمانية"),
                                     QStringLiteral("تسعة")};
const std::array<QString, 10> kTeens{QStringLiteral("عشرة"),       QStringLiteral("أحد عشر"),
                                     QStringLiteral("اثنا عشر"),   QStringLiteral("ثلاثة عشر"),
                                     QStringLiteral("أربعة عشر"),  QStringLiteral("خمسة عشر"),
                                     QStringLiteral("ستة عشر"),    QStringLiteral("سبعة عشر"),
                                     QStringLiteral("ثمانية عشر"), QStringLiteral("تسعة عشر")};
const std::array<QString, 10> kTens{QString(),
                                    QStringLiteral("عشرة"),
                                    QStringLiteral("عشرون"),
                                    QStringLiteral("ثلاثون"),
                                    QStringLiteral("أربعون"),
                                    QStringLiteral("خمسون"),
                                    QStringLiteral("ستون"),
                                    QStringLiteral("سبعون"),
                                    QStringLiteral("ثمانون"),
                                    QStringLiteral("تسعون")};
const std::array<QString, 10> kHundreds{QString(),
                                        QStringLiteral("مئة"),
                                        QStringLiteral("مئتان"),
                                        QStringLiteral("ثلاثمائة"),
                                        QStringLiteral("أربعمائة"),
                                        QStringLiteral("خمسمائة"),
                                        QStringLiteral("ستمائة"),
                                        QStringLiteral("سبعمائة"),
                                        QStringLiteral("ثمانمائة"),
                                        QStringLiteral("تسعمائة")};

struct ScaleWords {
    QString singular, dual, plural;
};
// Index 0 is the thousands.
const std::array<ScaleWords, 3> kScales{{
    {QStringLiteral("ألف"), QStringLiteral("ألفان"), QStringLiteral("آلاف")},
    {QStringLiteral("مليون"), QStringLiteral("مليونان"), QStringLiteral("ملايين")},
    {QStringLiteral("مليار"), QStringLiteral("ملياران"), QStringLiteral("مليارات")},
}};

struct CurrencyWords {
    QString singular, plural, subunitSingular, subunitPlural;
};
const QHash<QString, CurrencyWords>& currencies() {
    static const QHash<QString, CurrencyWords> table{
        {QStringLiteral("SAR"),
         {QStringLiteral("ريال سعودي"), QStringLiteral("ريالات سعودية"), QStringLiteral("هللة"),
          QStringLiteral("هللات")}},
        {QStringLiteral("AED"),
         {QStringLiteral("درهم إماراتي"), QStringLiteral("دراهم إماراتية"), QStringLiteral("فلس"),
          QStringLiteral("فلوس")}},
        {QStringLiteral("QAR"),
         {QStringLiteral("ريال قطري"), QStringLiteral("ريالات قطرية"), QStringLiteral("هللة"),
          QStringLiteral("هللات")}},
        {QStringLiteral("OMR"),
         {QStringLiteral("ريال عماني"), QStringLiteral("ريالات عمانية"), QStringLiteral("بيسة"),
          QStringLiteral("بيسات")}},
        {QStringLiteral("BHD"),
         {QStringLiteral("دينار بحريني"), QStringLiteral("دنانير بحرينية"), QStringLiteral("فلس"),
          QStringLiteral("فلوس")}},
        {QStringLiteral("USD"),
         {QStringLiteral("دولار أمريكي"), QStringLiteral("دولارات أمريكية"), QStringLiteral("سنت"),
          QStringLiteral("سنتات")}},
        {QStringLiteral("EUR"),
         {QStringLiteral("يورو"), QStringLiteral("يورو"), QStringLiteral("سنت"), QStringLiteral("سنتات")}},
    };
    return table;
}

// Counts of 3 to 10 take the plural; all others the singular.
bool takesPlural(std::int64_t count) {
    return count >= 3 && count <= 10;
}

QString framed(const QString& phrase) {
    return QStringLiteral("فقط ") + phrase + QStringLiteral(" لا غير");
}

// The amount split into whole units and a count of sub-units (`perUnit` to the unit). The small
// addition absorbs the inexactness of reals (1.234 has 234 fils); a remainder that still reaches a
// whole unit (1.9999 dinars) is carried, so it is never spelled as a thousand fils.
std::pair<std::int64_t, std::int64_t> splitAmount(double amount, int perUnit) {
    if (!std::isfinite(amount) || amount < 0 || amount >= static_cast<double>(kLimit)) {
        throw std::out_of_range("Tafkeet: amount out of range: " + std::to_string(amount));
    }
    auto whole = static_cast<std::int64_t>(std::floor(amount));
    auto part = static_cast<std::int64_t>(std::floor((amount - static_cast<double>(whole)) * perUnit + 0.1));
    if (part >= perUnit) {
        whole += part / perUnit;
        part %= perUnit;
    }
    if (whole >= kLimit) throw std::out_of_range("Tafkeet: amount out of range: " + std::to_string(amount));
    return {whole, part};
}

QString kuwaitiDinars(double amount) {
    const auto [dinars, fils] = splitAmount(amount, 1000);
    QString dinarPart;
    if (dinars == 1)
        dinarPart = QStringLiteral("دينار واحد");
    else if (dinars == 2)
        dinarPart = QStringLiteral("ديناران");
    else if (dinars >= 3 && dinars <= 10)
        dinarPart = Tafkeet::integerToArabic(dinars) + QStringLiteral(" دنانير");
    else if (dinars >= 11)
        dinarPart = Tafkeet::integerToArabic(dinars) + QStringLiteral(" ديناراً");

    QString filsPart;
    if (fils == 1)
        filsPart = QStringLiteral("فلس واحد");
    else if (fils == 2)
        filsPart = QStringLiteral("فلسان");
    else if (fils >= 3 && fils <= 10)
        filsPart = Tafkeet::integerToArabic(fils) + QStringLiteral(" فلس");
    else if (fils >= 11)
        filsPart = Tafkeet::integerToArabic(fils) + QStringLiteral(" فلساً");

    if (!dinarPart.isEmpty() && !filsPart.isEmpty()) return framed(dinarPart + kJoiner + filsPart);
    if (dinarPart.isEmpty() && filsPart.isEmpty()) return framed(QStringLiteral("صفر دينار"));
    return framed(dinarPart + filsPart);
}

QString syrianPounds(double amount) {
    if (!std::isfinite(amount) || amount < 0 || std::round(amount) >= static_cast<double>(kLimit)) {
        throw std::out_of_range("Tafkeet: amount out of range: " + std::to_string(amount));
    }
    const auto pounds = static_cast<std::int64_t>(std::round(amount)); // halves away from zero
    if (pounds == 1) return framed(QStringLiteral("ليرة سورية واحدة"));
    if (pounds == 2) return framed(QStringLiteral("ليرتان سوريتان"));
    if (takesPlural(pounds)) return framed(Tafkeet::integerToArabic(pounds) + QStringLiteral(" ليرات سورية"));
    return framed(Tafkeet::integerToArabic(pounds) + QStringLiteral(" ليرة سورية"));
}

} // namespace

QString Tafkeet::convertGroup(int number) {
    if (number == 0) return {};
    const int ones = number % 10;
    const int tens = (number % 100) / 10;
    const int hundreds = number / 100;

    QString text = hundreds >= 1 ? kHundreds[hundreds] : QString();
    if (tens == 0 && ones == 0) return text;
    if (!text.isEmpty()) text += kJoiner;
    if (tens == 1) return text + kTeens[ones];
    // Ones before tens, as the number is read aloud: 21 is "one and twenty".
    if (ones > 0) {
        text += kUnits[ones];
        if (tens > 0) text += kJoiner;
    }
    if (tens >= 2) text += kTens[tens];
    return text;
}

QString Tafkeet::integerToArabic(std::int64_t number) {
    if (number < 0 || number >= kLimit) {
        throw std::out_of_range("Tafkeet: number out of range: " + std::to_string(number));
    }
    if (number == 0) return QStringLiteral("صفر");

    QStringList parts; // highest group first
    for (int position = 0; number > 0; ++position, number /= 1000) {
        const int group = static_cast<int>(number % 1000);
        if (group == 0) continue;
        QString words = convertGroup(group);
        if (position > 0) {
            const ScaleWords& scale = kScales[position - 1];
            if (group == 1)
                words = scale.singular;
            else if (group == 2)
                words = scale.dual;
            else if (takesPlural(group))
                words += QLatin1Char(' ') + scale.plural;
            else
                words += QLatin1Char(' ') + scale.singular;
        }
        parts.prepend(words);
    }
    return parts.join(kJoiner);
}

QString Tafkeet::currencyName(const QString& code, std::int64_t count) {
    const auto it = currencies().constFind(code);
    if (it == currencies().constEnd()) return code;
    return takesPlural(count) ? it->plural : it->singular;
}

QString Tafkeet::subunitName(const QString& code, std::int64_t count) {
    const auto it = currencies().constFind(code);
    if (it == currencies().constEnd()) return QStringLiteral("جزء");
    return takesPlural(count) ? it->subunitPlural : it->subunitSingular;
}

QString Tafkeet::convert(double amount, const QString& currencyCode) {
    const QString code = currencyCode.trimmed().toUpper();
    if (code == QLatin1String("KWD") || code == QLatin1String("K.W.D")) return kuwaitiDinars(amount);
    if (code == QLatin1String("SYP")) return syrianPounds(amount);

    const auto [units, cents] = splitAmount(amount, 100);
    QString phrase = integerToArabic(units) + QLatin1Char(' ') + currencyName(code, units);
    if (cents > 0) phrase += kJoiner + integerToArabic(cents) + QLatin1Char(' ') + subunitName(code, cents);
    return framed(phrase);
}

} // namespace tpos

#include "features/pos_restaurant/application/delivery_fee_input.h"

#include "core/money/fils_money.h"

namespace tpos {

namespace {
bool accepted(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9) ||
           u == u'.' || u == u',';
}
} // namespace

QString DeliveryFeeInput::typed(const QString& text) {
    QString kept;
    for (const QChar c : text) {
        if (accepted(c)) kept += c;
    }
    return kept;
}

std::optional<Fils> DeliveryFeeInput::parse(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return Fils{0};
    for (const QChar c : trimmed) {
        if (!accepted(c)) return std::nullopt;
    }
    // One decimal separator at most: "1.2.3" and "1,2.5" are not amounts.
    if (trimmed.count(QLatin1Char('.')) + trimmed.count(QLatin1Char(',')) > 1) return std::nullopt;
    QString normalised = trimmed;
    normalised.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<Fils> fils = FilsMoney::parseKwd(normalised);
    if (!fils || *fils < 0) return std::nullopt;
    return fils;
}

} // namespace tpos

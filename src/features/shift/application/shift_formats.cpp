#include "features/shift/application/shift_formats.h"

#include <QLocale>

namespace tpos {

namespace {
QString formatted(const std::optional<UtcTime>& time, const QTimeZone& zone, const QString& pattern) {
    if (!time) return ShiftFormats::missing;
    // The C locale keeps ASCII digits whatever the interface language.
    return QLocale::c().toString(time->toQDateTime().toTimeZone(zone), pattern);
}
} // namespace

QString ShiftFormats::dateTime(const std::optional<UtcTime>& time, const QTimeZone& zone) {
    return formatted(time, zone, QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString ShiftFormats::date(const std::optional<UtcTime>& time, const QTimeZone& zone) {
    return formatted(time, zone, QStringLiteral("yyyy-MM-dd"));
}

QString ShiftFormats::time(const std::optional<UtcTime>& time, const QTimeZone& zone) {
    return formatted(time, zone, QStringLiteral("HH:mm"));
}

const QRegularExpression& ShiftFormats::amountCharacters() {
    static const QRegularExpression characters(QStringLiteral("^[0-9\u0660-\u0669\u06F0-\u06F9.,\u066B]*$"));
    return characters;
}

std::optional<Fils> ShiftFormats::parseNonNegativeFils(const QString& text) {
    const std::optional<Fils> fils = FilsMoney::parseKwd(text);
    if (!fils || *fils < 0) return std::nullopt;
    return fils;
}

QString ShiftFormats::historyId(const std::optional<QString>& id) {
    const QString trimmed = id.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) return missing;
    return trimmed.left(8);
}

QString ShiftFormats::shortInvoiceId(const QString& id) {
    QString compact = id;
    compact.remove(QLatin1Char('-'));
    return compact.left(6).toUpper();
}

} // namespace tpos

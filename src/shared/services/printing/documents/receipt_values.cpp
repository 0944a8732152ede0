#include "shared/services/printing/documents/receipt_values.h"

#include "core/utils/json_read.h"

#include <cmath>

namespace tpos::ReceiptValues {

bool flag(const Json& value, bool fallback) {
    if (value.is_null()) return fallback;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    const QString word = text(value).trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("1") || word == QLatin1String("yes") ||
        word == QLatin1String("on")) {
        return true;
    }
    if (word == QLatin1String("false") || word == QLatin1String("0") || word == QLatin1String("no") ||
        word == QLatin1String("off")) {
        return false;
    }
    return fallback;
}

Json map(const Json& value) {
    return value.is_object() ? value : Json::object();
}

QString language(const Json& value) {
    if (value.is_string()) {
        const QString code = toQString(value.get<std::string>());
        if (code == QLatin1String("ar") || code == QLatin1String("en") || code == QLatin1String("both")) {
            return code;
        }
    }
    return QStringLiteral("ar");
}

QString text(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return toQString(value.get_ref<const std::string&>());
    if (value.is_number() || value.is_boolean()) return JsonRead::asText(value).value_or(QString());
    return jsonText(value);
}

std::optional<QString> cleaned(const Json& value) {
    const QString trimmed = text(value).trimmed();
    const QString lower = trimmed.toLower();
    if (trimmed.isEmpty() || lower == QLatin1String("null") || lower == QLatin1String("undefined")) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<double> number(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    QString digits = toQString(value.get<std::string>()).trimmed();
    if (digits.isEmpty()) return std::nullopt;
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double result = digits.toDouble(&ok);
    if (!ok || !std::isfinite(result)) return std::nullopt;
    return result;
}

const Json& member(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

} // namespace tpos::ReceiptValues

#include "core/utils/json_read.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace tpos {

const BoolWords& BoolWords::standard() {
    static const BoolWords words{
        {QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("yes"), QStringLiteral("on")},
        {QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("no"), QStringLiteral("off")}};
    return words;
}

namespace JsonRead {

bool isMissing(const Json& value) {
    if (value.is_null()) return true;
    if (!value.is_string()) return false;
    const QString text = toQString(value.get_ref<const std::string&>()).trimmed();
    return text.isEmpty() || text == QLatin1String("null") || text == QLatin1String("undefined");
}

const Json* find(const Json& object, Keys keys) {
    if (!object.is_object()) return nullptr;
    for (const char* key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && !isMissing(*it)) return &*it;
    }
    return nullptr;
}

std::optional<QString> asText(const Json& value) {
    if (isMissing(value)) return std::nullopt;
    if (value.is_string()) return toQString(value.get_ref<const std::string&>()).trimmed();
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? QString::number(value.get<std::uint64_t>())
                                          : QString::number(value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        const double real = value.get<double>();
        if (std::isfinite(real) && real == std::floor(real) && std::fabs(real) < 1e15) {
            return QString::number(static_cast<std::int64_t>(real));
        }
        return QString::number(real, 'g', QLocale::FloatingPointShortest);
    }
    return std::nullopt;
}

std::optional<std::int64_t> asInteger(const Json& value) {
    if (isMissing(value)) return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double real = value.get<double>();
        if (!std::isfinite(real) || real != std::floor(real) || std::fabs(real) > 9.0e15) return std::nullopt;
        return static_cast<std::int64_t>(real);
    }
    if (value.is_string()) {
        const QString text = toQString(value.get_ref<const std::string&>()).trimmed();
        bool ok = false;
        const qlonglong whole = text.toLongLong(&ok);
        if (ok) return whole;
        const double real = text.toDouble(&ok);
        if (ok && std::isfinite(real) && real == std::floor(real) && std::fabs(real) <= 9.0e15) {
            return static_cast<std::int64_t>(real);
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> asTruncatedInteger(const Json& value) {
    if (value.is_number_float()) {
        const double real = std::trunc(value.get<double>());
        if (!std::isfinite(real) || std::fabs(real) > 9.0e15) return std::nullopt;
        return static_cast<std::int64_t>(real);
    }
    return asInteger(value);
}

std::optional<double> asReal(const Json& value) {
    if (isMissing(value)) return std::nullopt;
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double real = toQString(value.get_ref<const std::string&>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(real)) return real;
    }
    return std::nullopt;
}

std::optional<bool> asBool(const Json& value, const BoolWords& words) {
    if (isMissing(value)) return std::nullopt;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    const auto text = asText(value);
    if (!text) return std::nullopt;
    const QString word = text->toLower();
    if (words.trueWords.contains(word)) return true;
    if (words.falseWords.contains(word)) return false;
    return std::nullopt;
}

std::optional<UtcTime> asTime(const Json& value) {
    if (!value.is_string() || isMissing(value)) return std::nullopt;
    return UtcTime::parse(toQString(value.get_ref<const std::string&>()));
}

std::optional<QString> text(const Json& object, Keys keys) {
    for (const char* key : keys) {
        if (const Json* value = find(object, {key})) {
            if (auto result = asText(*value)) return result;
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> integer(const Json& object, Keys keys) {
    for (const char* key : keys) {
        if (const Json* value = find(object, {key})) {
            if (auto result = asInteger(*value)) return result;
        }
    }
    return std::nullopt;
}

std::optional<double> real(const Json& object, Keys keys) {
    for (const char* key : keys) {
        if (const Json* value = find(object, {key})) {
            if (auto result = asReal(*value)) return result;
        }
    }
    return std::nullopt;
}

std::optional<bool> boolean(const Json& object, Keys keys, const BoolWords& words) {
    for (const char* key : keys) {
        if (const Json* value = find(object, {key})) {
            if (auto result = asBool(*value, words)) return result;
        }
    }
    return std::nullopt;
}

std::optional<UtcTime> time(const Json& object, Keys keys) {
    for (const char* key : keys) {
        if (const Json* value = find(object, {key})) {
            if (auto result = asTime(*value)) return result;
        }
    }
    return std::nullopt;
}

const Json* firstNonNull(const Json& object, Keys keys) {
    if (!object.is_object()) return nullptr;
    for (const char* key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

std::optional<QString> asRawText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return toQString(value.get_ref<const std::string&>());
    if (value.is_number_float()) {
        const double real = value.get<double>();
        if (!std::isfinite(real)) return toQString(value.dump());
        return QString::number(real, 'g', QLocale::FloatingPointShortest);
    }
    if (value.is_primitive()) return asText(value);
    return jsonText(value);
}

std::optional<QString> rawText(const Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return asRawText(*it);
}

namespace {
std::optional<std::int64_t> roundReal(double real, Rounding rounding) {
    if (!std::isfinite(real)) return std::nullopt;
    const double whole = rounding == Rounding::floor ? std::floor(real) : std::trunc(real);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}
} // namespace

std::optional<std::int64_t> asRoundedInteger(const Json& value, Rounding rounding, bool decimalText) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) return roundReal(value.get<double>(), rounding);
    if (!value.is_string()) return std::nullopt;
    const QString text = toQString(value.get_ref<const std::string&>()).trimmed();
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok) return whole;
    if (!decimalText) return std::nullopt;
    const double real = text.toDouble(&ok);
    return ok ? roundReal(real, rounding) : std::nullopt;
}

const Json& strictList(const Json& object, const char* key) {
    static const Json empty = Json::array();
    if (!object.is_object()) return empty;
    const auto it = object.find(key);
    if (it == object.end()) return empty;
    return strictList(*it, QString::fromUtf8(key));
}

const Json& strictList(const Json& value, const QString& what) {
    static const Json empty = Json::array();
    if (value.is_null()) return empty;
    if (!value.is_array()) {
        throw JsonTypeError("\"" + toStdString(what) + "\" holds " + value.type_name() + ", not a list");
    }
    return value;
}

QString textOr(const Json& object, Keys keys, const QString& fallback) {
    return text(object, keys).value_or(fallback);
}

std::int64_t integerOr(const Json& object, Keys keys, std::int64_t fallback) {
    return integer(object, keys).value_or(fallback);
}

bool booleanOr(const Json& object, Keys keys, bool fallback, const BoolWords& words) {
    return boolean(object, keys, words).value_or(fallback);
}

Json objectOr(const Json& object, Keys keys) {
    if (object.is_object()) {
        for (const char* key : keys) {
            const auto it = object.find(key);
            if (it != object.end() && it->is_object()) return *it;
        }
    }
    return Json::object();
}

Json listOr(const Json& object, Keys keys) {
    if (object.is_object()) {
        for (const char* key : keys) {
            const auto it = object.find(key);
            if (it != object.end() && it->is_array()) return *it;
        }
    }
    return Json::array();
}

} // namespace JsonRead
} // namespace tpos

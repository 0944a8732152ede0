#include "core/api/register_json.h"

namespace tpos::RegisterJson {

namespace {
const Json& nullJson() {
    static const Json value;
    return value;
}

bool isNullWord(const QString& trimmed) {
    return trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
}
} // namespace

const BoolWords& boolWords() {
    static const BoolWords words{{QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("yes"),
                                  QStringLiteral("active"), QStringLiteral("available")},
                                 {QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("no"),
                                  QStringLiteral("inactive"), QStringLiteral("unavailable")}};
    return words;
}

const Json* pick(const Json& object, Keys keys) {
    return JsonRead::firstNonNull(object, keys);
}

std::optional<QString> cleanText(const Json& value) {
    auto text = JsonRead::asRawText(value);
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || isNullWord(trimmed) ||
        trimmed.compare(QLatin1String("undefined"), Qt::CaseInsensitive) == 0) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<QString> cleanText(const Json* value) {
    return value ? cleanText(*value) : std::nullopt;
}

std::optional<QString> cleanText(const Json& object, Keys keys) {
    return cleanText(pick(object, keys));
}

std::optional<QString> rawText(const Json& value) {
    return JsonRead::asRawText(value);
}

QString rawTextOrEmpty(const Json* value) {
    return value ? JsonRead::asRawText(*value).value_or(QString()) : QString();
}

QString interpolatedText(const Json* value) {
    if (!value || value->is_null()) return QStringLiteral("null");
    return JsonRead::asRawText(*value).value_or(QStringLiteral("null"));
}

bool lenientBool(const Json* value, bool fallback) {
    if (!value) return fallback;
    return JsonRead::asBool(*value, boolWords()).value_or(fallback);
}

bool lenientBool(const Json& object, Keys keys, bool fallback) {
    return lenientBool(pick(object, keys), fallback);
}

bool strictBool(const Json* value) {
    static const BoolWords words{
        {QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("yes"), QStringLiteral("active")}, {}};
    if (!value) return false;
    return JsonRead::asBool(*value, words).value_or(false);
}

std::optional<std::int64_t> quantity(const Json* value) {
    if (!value) return std::nullopt;
    return JsonRead::asRoundedInteger(*value, JsonRead::Rounding::floor, true);
}

std::optional<std::int64_t> quantity(const Json& object, Keys keys) {
    return quantity(pick(object, keys));
}

std::optional<std::int64_t> wholeNumber(const Json* value) {
    if (!value) return std::nullopt;
    return JsonRead::asRoundedInteger(*value, JsonRead::Rounding::truncate, false);
}

bool notBlank(const Json* value) {
    if (!value || value->is_null()) return false;
    const QString trimmed = JsonRead::asRawText(*value).value_or(QString()).trimmed();
    return !trimmed.isEmpty() && !isNullWord(trimmed);
}

std::optional<Fils> filsAmount(const Json& object, Keys filsKeys, Keys dinarKeys) {
    const Json* fils = pick(object, filsKeys);
    const Json* dinars = pick(object, dinarKeys);
    return FilsMoney::fromFields(fils ? *fils : nullJson(), dinars ? *dinars : nullJson());
}

Json object(const Json* value) {
    return value && value->is_object() ? *value : Json::object();
}

Json object(const Json& record, const char* key) {
    if (!record.is_object()) return Json::object();
    const auto it = record.find(key);
    return it != record.end() ? object(&*it) : Json::object();
}

const Json& list(const Json& record, const char* key) {
    return JsonRead::strictList(record, key);
}

Json objectList(const Json& record, const char* key) {
    Json result = Json::array();
    for (const Json& element : list(record, key)) {
        if (element.is_object()) {
            result.push_back(element);
            continue;
        }
        const QString text = JsonRead::asRawText(element).value_or(QString()).trimmed();
        if (text.isEmpty()) continue;
        Json entry = Json::object();
        entry["code"] = text;
        entry["name"] = text;
        result.push_back(std::move(entry));
    }
    return result;
}

} // namespace tpos::RegisterJson

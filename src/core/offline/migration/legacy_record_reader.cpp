#include "core/offline/migration/legacy_record_reader.h"

#include "core/money/fils_money.h"
#include "core/utils/bounded_json.h"
#include "core/utils/json_read.h"
#include "core/utils/utc_time.h"

namespace tpos::LegacyRecordReader {

Json pick(const Json& record, Keys keys) {
    if (const Json* value = JsonRead::firstNonNull(record, keys)) return *value;
    return Json();
}

std::optional<QString> text(const Json& value) {
    const auto raw = JsonRead::asRawText(value);
    if (!raw) return std::nullopt;
    const QString trimmed = raw->trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return trimmed;
}

std::optional<QString> firstText(const Json& record, Keys keys) {
    if (!record.is_object()) return std::nullopt;
    for (const char* key : keys) {
        const auto it = record.find(key);
        if (it == record.end()) continue;
        if (auto result = text(*it)) return result;
    }
    return std::nullopt;
}

std::optional<std::int64_t> wholeNumber(const Json& value) {
    return JsonRead::asRoundedInteger(value, JsonRead::Rounding::truncate, false);
}

Json object(const Json& value) {
    if (value.is_object()) return value;
    if (!value.is_string()) return Json::object();
    const QString body = toQString(value.get_ref<const std::string&>()).trimmed();
    if (body.isEmpty()) return Json::object();
    Json parsed = BoundedJson::parse(body, BoundedJson::storedDepth);
    if (parsed.is_discarded() || !parsed.is_object()) return Json::object();
    return parsed;
}

bool flag(const Json& value) {
    static const BoolWords words{
        {QStringLiteral("true"), QStringLiteral("1"), QStringLiteral("yes"), QStringLiteral("active")},
        {QStringLiteral("false"), QStringLiteral("0"), QStringLiteral("no"), QStringLiteral("inactive")}};
    return JsonRead::asBool(value, words).value_or(true);
}

std::optional<QString> time(const Json& value) {
    const auto written = text(value);
    if (!written) return std::nullopt;
    if (const auto instant = UtcTime::parse(*written)) return instant->toIsoString();
    return written;
}

Json objectList(const Json& value, const QString& what, const std::function<void(Json&)>& rewrite) {
    Json result = Json::array();
    for (const Json& element : JsonRead::strictList(value, what)) {
        if (!element.is_object()) continue;
        Json copy = element;
        rewrite(copy);
        result.push_back(std::move(copy));
    }
    return result;
}

void fillFils(Json& record, FilsPairs pairs) {
    for (const auto& [decimalKey, filsKey] : pairs) {
        const auto current = record.find(filsKey);
        if (current != record.end() && !current->is_null()) {
            if (current->is_number_integer()) continue;
            if (const auto whole = FilsMoney::parseFils(*current)) {
                *current = *whole;
                continue;
            }
        }
        const auto dinars = record.find(decimalKey);
        if (dinars == record.end() || dinars->is_null()) continue;
        if (const auto fils = FilsMoney::parseKwd(*dinars)) record[filsKey] = *fils;
    }
}

} // namespace tpos::LegacyRecordReader

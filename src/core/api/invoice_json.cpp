#include "core/api/invoice_json.h"

#include <QRegularExpression>

namespace tpos::InvoiceJson {

const Json& at(const Json& object, const char* key) {
    static const Json null;
    if (!object.is_object()) return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

std::optional<QString> text(const Json& object, JsonRead::Keys keys) {
    return JsonRead::text(object, keys);
}

std::optional<Fils> money(const Json& object, const char* filsKey, JsonRead::Keys dinarKeys) {
    if (auto fils = FilsMoney::parseFils(at(object, filsKey))) return fils;
    for (const char* key : dinarKeys) {
        if (auto fils = FilsMoney::parseKwd(at(object, key))) return fils;
    }
    return std::nullopt;
}

std::optional<std::int64_t> integer(const Json& object, const char* key) {
    const Json& value = at(object, key);
    if (value.is_null()) return std::nullopt;
    return JsonRead::asRoundedInteger(value, JsonRead::Rounding::truncate, false);
}

Json integerOf(const std::optional<QString>& text) {
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    if (!text || !decimal.match(*text).hasMatch()) return nullptr;
    bool ok = false;
    const qlonglong value = text->toLongLong(&ok);
    return ok ? Json(value) : Json(nullptr);
}

Json dinarText(Fils fils) {
    return FilsMoney::formatKwdValue(fils);
}

} // namespace tpos::InvoiceJson

#include "features/payments/models/pos_payment_method.h"

#include "core/api/register_json.h"

namespace tpos {

namespace {
// Only the JSON boolean counts here: "true" or 1 do not.
bool isTrue(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

bool isFalse(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() && !it->get<bool>();
}
} // namespace

PosPaymentMethod PosPaymentMethod::fromJson(const Json& json) {
    PosPaymentMethod method;
    if (!json.is_object()) return method;
    method.id = RegisterJson::rawText(json.contains("id") ? json.at("id") : Json());
    const Json* code = RegisterJson::pick(json, {"code", "method"});
    method.code = code ? RegisterJson::rawTextOrEmpty(code).trimmed() : QString();
    const Json* nameAr = RegisterJson::pick(json, {"name_ar", "label_ar"});
    const Json* nameEn = RegisterJson::pick(json, {"name_en", "label_en"});
    method.nameAr = nameAr ? RegisterJson::rawTextOrEmpty(nameAr) : method.code;
    method.nameEn = nameEn ? RegisterJson::rawTextOrEmpty(nameEn) : method.code;
    method.isCash = isTrue(json, "is_cash") || method.code == QLatin1String("cash");
    method.isSystem = isTrue(json, "is_system") || method.code == QLatin1String("cash") ||
                      method.code == QLatin1String("knet") || method.code == QLatin1String("card");
    method.isActive = !isFalse(json, "is_active");
    return method;
}

std::vector<PosPaymentMethod> PosPaymentMethod::systemFallback() {
    auto system = [](const char* code, const QString& ar, const QString& en, bool cash) {
        PosPaymentMethod method;
        method.code = QString::fromLatin1(code);
        method.nameAr = ar;
        method.nameEn = en;
        method.isCash = cash;
        method.isSystem = true;
        return method;
    };
    return {system("cash", QStringLiteral("كاش"), QStringLiteral("Cash"), true),
            system("knet", QStringLiteral("كي نت"), QStringLiteral("KNET"), false),
            system("card", QStringLiteral("فيزا"), QStringLiteral("Visa"), false)};
}

} // namespace tpos

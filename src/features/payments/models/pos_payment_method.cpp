#include "features/payments/models/pos_payment_method.h"

#include "core/api/register_json.h"
#include "features/payments/models/payment_method_codes.h"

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
    // The code is compared exactly here: "Cash" is a store's own method, not the system's.
    const StandardPaymentMethod* standard = PaymentMethods::standardOf(method.code);
    const bool exactly = standard && standard->code == method.code;
    method.isCash = isTrue(json, "is_cash") || (exactly && standard->kind == PaymentKind::cash);
    method.isSystem = isTrue(json, "is_system") || (exactly && standard->system);
    method.isActive = !isFalse(json, "is_active");
    return method;
}

std::vector<PosPaymentMethod> PosPaymentMethod::listOf(const Json& paymentMethods) {
    std::vector<PosPaymentMethod> methods;
    if (!paymentMethods.is_array()) return methods;
    for (const Json& entry : paymentMethods) {
        PosPaymentMethod method = fromJson(entry);
        if (!method.code.isEmpty()) methods.push_back(std::move(method));
    }
    return methods;
}

std::vector<PosPaymentMethod> PosPaymentMethod::systemFallback() {
    std::vector<PosPaymentMethod> methods;
    for (const StandardPaymentMethod& standard : PaymentMethods::standard()) {
        if (!standard.system) continue;
        PosPaymentMethod method;
        method.code = standard.code;
        method.nameAr = PaymentMethods::nameOf(standard.code, QStringLiteral("ar"));
        method.nameEn = PaymentMethods::nameOf(standard.code, QStringLiteral("en"));
        method.isCash = standard.kind == PaymentKind::cash;
        method.isSystem = true;
        methods.push_back(std::move(method));
    }
    return methods;
}

} // namespace tpos

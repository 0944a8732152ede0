#include "features/register/models/pos_context_validation.h"

#include "core/api/register_json.h"

namespace tpos {

namespace {
bool notBlank(const std::optional<QString>& text) {
    if (!text) return false;
    const Json value = *text;
    return RegisterJson::notBlank(&value);
}
} // namespace

PosContextValidation PosContextValidation::of(const PosBootstrap& record) {
    PosContextValidation validation;
    validation.hasStore = record.store.is_object() && record.store.contains("id") &&
                          RegisterJson::notBlank(&record.store["id"]);
    validation.hasDevice = notBlank(record.device.id) || notBlank(record.device.code);
    validation.hasRegister = notBlank(record.posRegister.id) || notBlank(record.posRegister.code);
    return validation;
}

QStringList PosContextValidation::errors() const {
    QStringList codes;
    if (!hasStore) codes << QStringLiteral("missing_store_context");
    if (!hasDevice) codes << QStringLiteral("missing_device_context");
    if (!hasRegister) codes << QStringLiteral("missing_register_context");
    return codes;
}

QString PosContextValidation::englishMessage() const {
    if (!hasStore) return QStringLiteral("No valid store context for this device.");
    if (!hasDevice) return QStringLiteral("This device must be linked before selling.");
    if (!hasRegister) return QStringLiteral("A register/cashier must be selected before selling.");
    return QStringLiteral("POS context is ready");
}

QString PosContextValidation::arabicMessage() const {
    if (!hasStore) return QStringLiteral("لا يوجد سياق متجر صالح لهذا الجهاز.");
    if (!hasDevice) return QStringLiteral("يجب ربط هذا الجهاز قبل البيع.");
    if (!hasRegister) return QStringLiteral("يجب اختيار صندوق/كاشير قبل البيع.");
    return QStringLiteral("جاهز للبيع");
}

} // namespace tpos

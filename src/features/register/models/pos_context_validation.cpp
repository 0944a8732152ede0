#include "features/register/models/pos_context_validation.h"

#include "core/api/register_json.h"
#include "core/localization/translation_table.h"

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

// The row of the table that words the first failing check, or the ready text.
const char* PosContextValidation::textKey() const {
    if (!hasStore) return screenKey("contextMissingStore");
    if (!hasDevice) return screenKey("contextMissingDevice");
    if (!hasRegister) return screenKey("contextMissingRegister");
    return screenKey("contextReady");
}

QString PosContextValidation::englishMessage() const {
    return TranslationTable::screenText(textKey(), QStringLiteral("en"));
}

QString PosContextValidation::arabicMessage() const {
    return TranslationTable::screenText(textKey(), QStringLiteral("ar"));
}

} // namespace tpos

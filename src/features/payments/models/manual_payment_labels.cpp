#include "features/payments/models/manual_payment_labels.h"

#include "core/localization/translation_table.h"

namespace tpos {

namespace {

// A row of the table's manual payment block.
QString pick(const AppLocalizations& texts, const char* key) {
    // A regional code such as ar_KW is still Arabic.
    const QString language =
        texts.languageCode().section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    return TranslationTable::screenText(key, language);
}

} // namespace

QString ManualPaymentLabels::invalidLast4(const AppLocalizations& texts) {
    return pick(texts, screenKey("manualPaymentLast4Invalid"));
}

QString ManualPaymentLabels::last4(const AppLocalizations& texts) {
    return pick(texts, screenKey("manualPaymentLast4Optional"));
}

QString ManualPaymentLabels::note(const AppLocalizations& texts) {
    return pick(texts, screenKey("manualPaymentNote"));
}

QString ManualPaymentLabels::noteHint(const AppLocalizations& texts) {
    return pick(texts, screenKey("manualPaymentNoteHint"));
}

QString ManualPaymentLabels::last4Receipt(const AppLocalizations& texts) {
    return pick(texts, screenKey("manualPaymentLast4Receipt"));
}

} // namespace tpos

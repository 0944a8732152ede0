#include "features/pos/presentation/selling_texts.h"

#include "core/localization/translation_table.h"
#include "core/localization/ui_language.h"
#include "shared/ui/widgets/widget_language.h"

namespace tpos {

SellingTexts::SellingTexts(const QWidget* context) : _common(WidgetLanguage::of(context)) {}

SellingTexts::SellingTexts(QString languageCode) : _common(std::move(languageCode)) {}

bool SellingTexts::arabic() const {
    return languageCode() == QLatin1String(UiLanguage::arabic);
}

QString SellingTexts::screen(const char* key) const {
    return TranslationTable::screenText(key, languageCode());
}

QString SellingTexts::refundRefused(const QString& code) const {
    if (code == QLatin1String("refund_permission_required")) return screen("refundRefusedNoPermission");
    if (code == QLatin1String("financial_operation_in_progress")) return screen("refundRefusedBusy");
    if (code == QLatin1String("voided_invoice_refund_forbidden")) return screen("refundRefusedVoided");
    if (code == QLatin1String("invoice_already_refunded")) return screen("refundRefusedDone");
    if (code == QLatin1String("invalid_refund_amount")) return screen("refundRefusedAmount");
    return screen("refundFailed");
}

QString SellingTexts::invoiceLanguageNow(const QString& language) const {
    return screen(language == QLatin1String("en") ? "invoiceLanguageNowEnglish" : "invoiceLanguageNowArabic");
}

} // namespace tpos

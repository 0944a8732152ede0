#include "features/invoices/presentation/invoice_texts.h"

#include "core/localization/app_localizations.h"
#include "core/localization/ui_language.h"
#include "shared/ui/widgets/widget_language.h"

namespace tpos {

InvoiceTexts::InvoiceTexts(QString languageCode) : _languageCode(std::move(languageCode)) {}

InvoiceTexts InvoiceTexts::of(const QWidget* context) {
    return InvoiceTexts(WidgetLanguage::of(context));
}

bool InvoiceTexts::isArabic() const {
    return _languageCode == QLatin1String(UiLanguage::arabic);
}

QString InvoiceTexts::screen(const char* key) const {
    return AppLocalizations(_languageCode).t(QString::fromLatin1(key));
}

} // namespace tpos

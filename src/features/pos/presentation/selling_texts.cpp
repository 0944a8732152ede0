#include "features/pos/presentation/selling_texts.h"

namespace tpos {

SellingTexts::SellingTexts(const QWidget* context) : ScreenTexts(context), _common(languageCode()) {}

SellingTexts::SellingTexts(QString languageCode) : ScreenTexts(languageCode), _common(languageCode) {}

QString SellingTexts::refundRefused(const QString& code) const {
    if (code == QLatin1String("refund_permission_required"))
        return screen("sellingRefundRefusedNoPermission");
    if (code == QLatin1String("financial_operation_in_progress")) return screen("sellingRefundRefusedBusy");
    if (code == QLatin1String("voided_invoice_refund_forbidden")) return screen("sellingRefundRefusedVoided");
    if (code == QLatin1String("invoice_already_refunded")) return screen("sellingRefundRefusedDone");
    if (code == QLatin1String("invalid_refund_amount")) return screen("sellingRefundRefusedAmount");
    return screen("sellingRefundFailed");
}

QString SellingTexts::invoiceLanguageNow(const QString& language) const {
    return screen(language == QLatin1String("en") ? "sellingInvoiceLanguageNowEnglish"
                                                  : "sellingInvoiceLanguageNowArabic");
}

} // namespace tpos

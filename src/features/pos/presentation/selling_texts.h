#pragma once

#include "core/localization/app_localizations.h"
#include "shared/ui/widgets/screen_texts.h"

#include <QString>

class QWidget;

namespace tpos {

// The texts of the selling screens, from the table's "Selling screens" block: retail screen, cart
// panel and page, discount editor, header and coupon page, in the language of a widget's tree or of
// a language code. Common words come from `common()`.
class SellingTexts : public ScreenTexts {
public:
    explicit SellingTexts(const QWidget* context);
    explicit SellingTexts(QString languageCode);

    bool arabic() const { return isArabic(); }
    // The common words (cart, total, pay, cancel...).
    const AppLocalizations& common() const { return _common; }

    // Shared keys the selling screens read.
    QString localStockUnavailable() const { return shared("localStockUnavailable"); }
    QString insufficientStock() const { return shared("insufficientStock"); }
    QString manualSearch() const { return shared("manualSearch"); }
    QString invoiceHeld() const { return shared("invoiceHeld"); }
    QString heldInvoices() const { return shared("heldInvoices"); }
    QString recentReceipts() const { return shared("recentReceipts"); }
    QString noRefundableInvoices() const { return shared("noRefundableInvoices"); }
    QString refundFullInvoice() const { return shared("refundFullInvoice"); }
    QString refundConfirmMessage() const { return shared("refundConfirmMessage"); }
    QString refundFromPos() const { return shared("refundFromPos"); }
    QString refundQueued() const { return shared("refundQueued"); }
    QString home() const { return shared("home"); }

    // The selling screens' own texts.
    QString noMatchingProducts() const { return screen("sellingNoMatchingProducts"); }
    QString productUnavailable() const { return screen("sellingProductUnavailable"); }
    QString productOptions() const { return screen("sellingProductOptions"); }
    // The message for a refund the invoice controller refused, by its code.
    QString refundRefused(const QString& code) const;
    QString discountType() const { return screen("sellingDiscountType"); }
    QString discountPercentage() const { return screen("sellingDiscountPercentage"); }
    QString discountOfSubtotal() const { return screen("sellingDiscountOfSubtotal"); }
    QString discountFixedAmount() const { return screen("sellingDiscountFixedAmount"); }
    QString discountSpecificAmount() const { return screen("sellingDiscountSpecificAmount"); }
    QString fixedDiscountAmount() const { return screen("sellingFixedDiscountAmount"); }
    QString discountPercentageMax() const { return screen("sellingDiscountPercentageMax"); }
    QString discountNeedsPermission() const { return screen("sellingDiscountNeedsPermission"); }
    QString switchInvoiceLanguage() const { return screen("sellingSwitchInvoiceLanguage"); }
    QString invoiceLanguagePrefix() const { return screen("sellingInvoiceLanguagePrefix"); }
    // The invoice language ("ar" or "en") named in the screen's language.
    QString invoiceLanguageName(const QString& language) const {
        return screen(language == QLatin1String("en") ? "sellingInvoiceLanguageEnglish"
                                                      : "sellingInvoiceLanguageArabic");
    }
    QString findReceiptHint() const { return screen("sellingFindReceiptHint"); }
    QString noReceiptWithNumber() const { return screen("sellingNoReceiptWithNumber"); }
    QString printLastInvoice() const { return screen("sellingPrintLastInvoice"); }
    QString printLastInvoiceQuestion() const { return screen("sellingPrintLastInvoiceQuestion"); }
    QString printLastInvoiceConfirm() const { return screen("sellingPrintLastInvoiceConfirm"); }
    // The restaurant header's held-orders list: its face reads the prefix, the count and ")".
    QString heldOrdersPrefix() const { return screen("sellingHeldOrdersPrefix"); }
    QString posSettingsNotReady() const { return screen("sellingPosSettingsNotReady"); }
    QString noPreviousInvoice() const { return screen("sellingNoPreviousInvoice"); }
    QString lastInvoiceNotPrinted() const { return screen("sellingLastInvoiceNotPrinted"); }
    // "Could not look up the barcode 123: " before the reason.
    QString barcodeLookupFailed(const QString& code) const {
        return screen("sellingBarcodeLookupFailed", "{code}", code);
    }
    QString lastInvoiceSent() const { return screen("sellingLastInvoiceSent"); }
    QString lastInvoicePrintError() const { return screen("sellingLastInvoicePrintError"); }
    QString addCustomerPrinterFirst() const { return screen("sellingAddCustomerPrinterFirst"); }
    QString invoiceLanguageNow(const QString& language) const;
    QString invoiceLanguageNotChanged() const { return screen("sellingInvoiceLanguageNotChanged"); }
    QString moreActions() const { return screen("sellingMoreActions"); }
    QString websiteOrders() const { return screen("sellingWebsiteOrders"); }
    QString noNewOrders() const { return screen("sellingNoNewOrders"); }
    QString redeemCoupon() const { return screen("sellingRedeemCoupon"); }
    QString redeemCouponHint() const { return screen("sellingRedeemCouponHint"); }
    QString requiresInternet() const { return screen("sellingRequiresInternet"); }
    QString couponCode() const { return screen("sellingCouponCode"); }
    QString couponCodeHint() const { return screen("sellingCouponCodeHint"); }
    QString redeemingCoupon() const { return screen("sellingRedeemingCoupon"); }
    QString couponRedeemed() const { return screen("sellingCouponRedeemed"); }
    QString couponNeedsInternet() const { return screen("sellingCouponNeedsInternet"); }

private:
    QString shared(const char* key) const { return _common.t(QString::fromLatin1(key)); }

    AppLocalizations _common;
};

} // namespace tpos

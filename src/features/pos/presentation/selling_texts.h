#pragma once

#include "core/localization/app_localizations.h"

#include <QString>

class QWidget;

namespace tpos {

// The texts of the selling screens (retail screen, cart panel and page, discount editor, header,
// website-order panel, coupon page) in the language of a widget's tree or of a language code.
class SellingTexts {
public:
    explicit SellingTexts(const QWidget* context);
    explicit SellingTexts(QString languageCode);

    const QString& languageCode() const { return _common.languageCode(); }
    bool arabic() const;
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
    QString currencySuffix() const { return shared("currencySuffix"); }

    // The selling screens' own texts.
    QString noMatchingProducts() const { return screen("noMatchingProducts"); }
    QString productUnavailable() const { return screen("productUnavailable"); }
    QString productOptions() const { return screen("productOptions"); }
    // The message for a refund the invoice controller refused, by its code.
    QString refundRefused(const QString& code) const;
    QString discountType() const { return screen("discountType"); }
    QString discountPercentage() const { return screen("discountPercentage"); }
    QString discountOfSubtotal() const { return screen("discountOfSubtotal"); }
    QString discountFixedAmount() const { return screen("discountFixedAmount"); }
    QString discountSpecificAmount() const { return screen("discountSpecificAmount"); }
    QString fixedDiscountAmount() const { return screen("fixedDiscountAmount"); }
    QString discountPercentageMax() const { return screen("discountPercentageMax"); }
    QString discountNeedsPermission() const { return screen("discountNeedsPermission"); }
    QString switchInvoiceLanguage() const { return screen("switchInvoiceLanguage"); }
    QString invoiceLanguagePrefix() const { return screen("invoiceLanguagePrefix"); }
    QString printLastInvoice() const { return screen("printLastInvoice"); }
    QString posSettingsNotReady() const { return screen("posSettingsNotReady"); }
    QString noPreviousInvoice() const { return screen("noPreviousInvoice"); }
    QString lastInvoiceNotPrinted() const { return screen("lastInvoiceNotPrinted"); }
    QString lastInvoiceSent() const { return screen("lastInvoiceSent"); }
    QString lastInvoicePrintError() const { return screen("lastInvoicePrintError"); }
    QString addCustomerPrinterFirst() const { return screen("addCustomerPrinterFirst"); }
    QString invoiceLanguageNow(const QString& language) const;
    QString invoiceLanguageNotChanged() const { return screen("invoiceLanguageNotChanged"); }
    QString moreActions() const { return screen("moreActions"); }
    QString websiteOrders() const { return screen("websiteOrders"); }
    QString noNewOrders() const { return screen("noNewOrders"); }
    QString websiteSource() const { return screen("websiteSource"); }
    QString readOnlyOrder() const { return screen("readOnlyOrder"); }
    QString customerDetails() const { return screen("customerDetails"); }
    QString orderName() const { return screen("orderName"); }
    QString orderPhone() const { return screen("orderPhone"); }
    QString orderEmail() const { return screen("orderEmail"); }
    QString orderCivilId() const { return screen("orderCivilId"); }
    QString orderAddress() const { return screen("orderAddress"); }
    QString orderTable() const { return screen("orderTable"); }
    QString orderItems() const { return screen("orderItems"); }
    QString orderItemNote() const { return screen("orderItemNote"); }
    QString orderNote() const { return screen("orderNote"); }
    QString orderDeliveryNote() const { return screen("orderDeliveryNote"); }
    QString rejectOrder() const { return screen("rejectOrder"); }
    QString acceptOrder() const { return screen("acceptOrder"); }
    QString orderAccepted() const { return screen("orderAccepted"); }
    QString orderAcceptFailed() const { return screen("orderAcceptFailed"); }
    QString rejectOrderTitle() const { return screen("rejectOrderTitle"); }
    QString rejectOrderMessage() const { return screen("rejectOrderMessage"); }
    QString goBack() const { return screen("goBack"); }
    QString orderRejected() const { return screen("orderRejected"); }
    QString orderRejectFailed() const { return screen("orderRejectFailed"); }
    QString redeemCoupon() const { return screen("redeemCoupon"); }
    QString redeemCouponHint() const { return screen("redeemCouponHint"); }
    QString requiresInternet() const { return screen("requiresInternet"); }
    QString couponCode() const { return screen("couponCode"); }
    QString couponCodeHint() const { return screen("couponCodeHint"); }
    QString redeemingCoupon() const { return screen("redeemingCoupon"); }
    QString couponRedeemed() const { return screen("couponRedeemed"); }
    QString couponNeedsInternet() const { return screen("couponNeedsInternet"); }

private:
    QString shared(const char* key) const { return _common.t(QString::fromLatin1(key)); }
    QString screen(const char* key) const;

    AppLocalizations _common;
};

} // namespace tpos

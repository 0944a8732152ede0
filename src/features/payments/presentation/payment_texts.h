#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The texts of the payment dialog and of its add-payment-method dialog, from the table's "Payment
// dialog" block, in the language of a widget's tree or of a code. Common words (total, cancel...)
// come from AppLocalizations.
class PaymentTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString confirmPaymentAndCloseInvoice() const { return screen("confirmPaymentAndCloseInvoice"); }
    QString addPaymentMethod() const { return screen("addPaymentMethod"); }
    QString paymentMethodsHint() const { return screen("paymentMethodsHint"); }
    QString cashReceivedHint() const { return screen("cashReceivedHint"); }
    QString closeInvoice() const { return screen("closeInvoice"); }
    QString fullAmountAllocated() const { return screen("fullAmountAllocated"); }
    QString amountOverTotal() const { return screen("amountOverTotal"); }
    QString remainingAmount() const { return screen("remainingAmount"); }
    QString linkedPaymentsSentTo() const { return screen("linkedPaymentsSentTo"); }
    // "{name} amount": the name of a payment method in the same language.
    QString methodAmount(const QString& name) const { return screen("methodAmount", "{name}", name); }
    QString addingPaymentMethodNeedsInternet() const { return screen("addingPaymentMethodNeedsInternet"); }
    QString paymentMethodAdded() const { return screen("paymentMethodAdded"); }
    // The server created the method but this register's list could not be reloaded yet.
    QString paymentMethodCreatedChooseLater() const { return screen("paymentMethodCreatedChooseLater"); }
    // The add-payment-method dialog.
    QString arabicName() const { return screen("arabicName"); }
    QString englishName() const { return screen("englishName"); }
    QString requiredField() const { return screen("requiredField"); }
};

} // namespace tpos

#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The texts of the invoice screens (the receipt page and card, the invoice list and its actions),
// from the table's "Invoices and the receipt" block.
class InvoiceTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    // Receipt page.
    QString receiptPageTitle() const { return screen("receiptPageTitle"); }
    QString receiptPdfPreview() const { return screen("receiptPdfPreview"); }
    QString receiptPdfTitle() const { return screen("receiptPdfTitle"); }
    QString pdfGenerationError() const { return screen("invoicePdfError"); }
    QString invoiceSyncing() const { return screen("invoiceSyncing"); }
    // Receipt card.
    QString receiptOrder() const { return screen("receiptOrder"); }
    QString receiptCashCustomer() const { return screen("receiptCashCustomer"); }
    QString receiptTableWord() const { return screen("receiptTableWord"); }
    QString receiptSeller() const { return screen("receiptSeller"); }
    QString receiptGeneralSeller() const { return screen("receiptGeneralSeller"); }
    QString receiptColumnNumber() const { return screen("receiptColumnNumber"); }
    QString receiptColumnItem() const { return screen("receiptColumnItem"); }
    QString receiptColumnQuantity() const { return screen("receiptColumnQuantity"); }
    QString receiptColumnPrice() const { return screen("receiptColumnPrice"); }
    QString receiptColumnTotal() const { return screen("receiptColumnTotal"); }
    QString receiptNote() const { return screen("receiptNote"); }
    QString receiptDeliveryFee() const { return screen("receiptDeliveryFee"); }
    QString receiptCoupon() const { return screen("receiptCoupon"); }
    QString receiptNetPayable() const { return screen("receiptNetPayable"); }
    QString receiptPaid() const { return screen("receiptPaid"); }
    QString receiptReceived() const { return screen("receiptReceived"); }
    QString receiptThankYou() const { return screen("receiptThankYou"); }
    // Invoice list.
    QString invoicesRefresh() const { return screen("invoicesRefresh"); }
    QString invoicesTotalSales() const { return screen("invoicesTotalSales"); }
    QString invoicesPaid() const { return screen("invoicesPaid"); }
    QString invoicesRefunded() const { return screen("invoicesRefunded"); }
    QString invoicesVoided() const { return screen("invoicesVoided"); }
    QString invoicesAll() const { return screen("invoicesAll"); }
    QString invoicesSearchHint() const { return screen("invoicesSearchHint"); }
    QString invoicesClearSearch() const { return screen("invoicesClearSearch"); }
    QString invoicesPrintStuck() const { return screen("invoicesPrintStuck"); }
    // "1 invoice", "23 invoices", in each language's number forms.
    QString invoicesCount(int count) const {
        return counted(count, {"invoicesCountOne", "invoicesCountTwo", "invoicesCountFew", "invoicesCount"});
    }
    QString invoicesOpenHint() const { return screen("invoicesOpenHint"); }
    QString invoicesEmptyTitle() const { return screen("invoicesEmptyTitle"); }
    QString invoicesEmptyText() const { return screen("invoicesEmptyText"); }
    QString invoicesColumnNumber() const { return screen("invoicesColumnNumber"); }
    QString invoicesColumnDate() const { return screen("invoicesColumnDate"); }
    QString invoicesColumnCashier() const { return screen("invoicesColumnCashier"); }
    QString invoicesColumnPayment() const { return screen("invoicesColumnPayment"); }
    QString invoicesColumnStatus() const { return screen("invoicesColumnStatus"); }
    QString invoicesColumnNet() const { return screen("invoicesColumnNet"); }
    QString invoicesColumnActions() const { return screen("invoicesColumnActions"); }
    QString invoiceStatusPaid() const { return screen("invoiceStatusPaid"); }
    QString invoiceStatusVoided() const { return screen("invoiceStatusVoided"); }
    QString invoiceStatusRefunded() const { return screen("invoiceStatusRefunded"); }
    QString invoiceStatusPartiallyRefunded() const { return screen("invoiceStatusPartiallyRefunded"); }
    QString invoicesPage(const QString& page, const QString& count) const {
        return screen("invoicesPage", "{page}", page).replace(QStringLiteral("{count}"), count);
    }
    QString invoicesPrevious() const { return screen("invoicesPrevious"); }
    QString invoicesNext() const { return screen("invoicesNext"); }
    QString invoicesNoStuckJobs() const { return screen("invoicesNoStuckJobs"); }
    QString invoicesStuckLeftUnprinted(int count) const {
        return screen("invoicesStuckLeftUnprinted", "{count}", QString::number(count));
    }
    QString invoicesStuckReturned(const QString& count) const {
        return screen("invoicesStuckReturned", "{count}", count);
    }
    QString invoicesStuckFailed() const { return screen("invoicesStuckFailed"); }
    // Invoice actions.
    QString invoiceActionPdf() const { return screen("invoiceActionPdf"); }
    QString invoiceActionPaymentMethod() const { return screen("invoiceActionPaymentMethod"); }
    QString invoiceActionRefund() const { return screen("invoiceActionRefund"); }
    QString invoiceActionVoid() const { return screen("invoiceActionVoid"); }
    QString invoiceActionReprint() const { return screen("invoiceActionReprint"); }
    QString invoiceActionDetails() const { return screen("invoiceActionDetails"); }
    QString invoicePdfPreviewTitle() const { return screen("invoicePdfPreviewTitle"); }
    QString invoicePaymentChanged() const { return screen("invoicePaymentChanged"); }
    QString invoicePaymentChangeFailed() const { return screen("invoicePaymentChangeFailed"); }
    QString invoiceRefundTitle() const { return screen("invoiceRefundTitle"); }
    QString invoiceRefundQuestion(const QString& amount) const {
        return screen("invoiceRefundQuestion", "{amount}", amount);
    }
    QString invoiceRefundRestock() const { return screen("invoiceRefundRestock"); }
    QString invoiceRefundReason() const { return screen("invoiceRefundReason"); }
    QString invoiceRefundReasonHint() const { return screen("invoiceRefundReasonHint"); }
    QString invoiceRefundConfirm() const { return screen("invoiceRefundConfirm"); }
    QString invoiceRefundWithoutStock() const { return screen("invoiceRefundWithoutStock"); }
    QString invoiceRefundRestocked() const { return screen("invoiceRefundRestocked"); }
    QString invoiceRefundNotRestocked() const { return screen("invoiceRefundNotRestocked"); }
    QString invoiceRefundFailed() const { return screen("invoiceRefundFailed"); }
    QString invoiceVoidTitle() const { return screen("invoiceVoidTitle"); }
    QString invoiceVoidReversesStock() const { return screen("invoiceVoidReversesStock"); }
    QString invoiceVoidKeepsStock() const { return screen("invoiceVoidKeepsStock"); }
    QString invoiceVoidReason() const { return screen("invoiceVoidReason"); }
    QString invoiceVoidBack() const { return screen("invoiceVoidBack"); }
    QString invoiceVoidConfirm() const { return screen("invoiceVoidConfirm"); }
    QString invoiceVoided() const { return screen("invoiceVoided"); }
    QString invoiceVoidFailed() const { return screen("invoiceVoidFailed"); }
    QString invoiceReprintQueued() const { return screen("invoiceReprintQueued"); }
    QString invoiceReprinted() const { return screen("invoiceReprinted"); }
    QString invoiceReprintFailed() const { return screen("invoiceReprintFailed"); }
    QString invoiceUnknownError() const { return screen("invoiceUnknownError"); }
};

} // namespace tpos

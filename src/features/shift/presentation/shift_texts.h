#pragma once

#include "core/localization/app_localizations.h"
#include "shared/ui/widgets/screen_texts.h"

#include <QString>
#include <initializer_list>
#include <utility>

namespace tpos {

// The texts of the shift screens (open and close, history, details and the closing report), from
// the table's "Shift screens" block.
// A template's "{name}" places are filled by `fill`.
class ShiftTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    // `text` with every "{name}" replaced by its value.
    static QString fill(QString text, std::initializer_list<std::pair<const char*, QString>> values);

    QString openTitle() const { return screen("shiftCashTitleOpen"); }
    QString closeTitle() const { return screen("shiftCashTitleClose"); }
    QString heroOpenStatus() const { return screen("shiftHeroOpenStatus"); }
    QString heroOpenHeading() const { return screen("shiftHeroOpenHeading"); }
    QString heroOpenText() const { return screen("shiftHeroOpenText"); }
    QString heroClosedStatus() const { return screen("shiftHeroClosedStatus"); }
    QString heroClosedHeading() const { return screen("shiftHeroClosedHeading"); }
    QString heroClosedText() const { return screen("shiftHeroClosedText"); }
    QString openingHeader() const { return screen("shiftOpeningHeader"); }
    QString openingHint() const { return screen("shiftOpeningHint"); }
    QString closingHeader() const { return screen("shiftClosingHeader"); }
    QString closingHint() const { return screen("shiftClosingHint"); }
    QString quickZero() const { return screen("shiftQuickZero"); }
    QString closingNotes() const { return screen("shiftClosingNotes"); }
    QString closingNotesHint() const { return screen("shiftClosingNotesHint"); }
    QString openSubmit() const { return screen("shiftOpenSubmit"); }
    QString closeSubmit() const { return screen("shiftCloseSubmit"); }
    QString invalidAmount() const { return screen("shiftInvalidAmount"); }
    QString largeAmountTitle() const { return screen("shiftLargeAmountTitle"); }
    QString largeAmountTemplate() const { return screen("shiftLargeAmountMessage"); }
    QString largeAmountConfirm() const { return screen("shiftLargeAmountConfirm"); }
    QString summaryFailed() const { return screen("shiftSummaryFailed"); }
    QString summaryTitle() const { return screen("shiftSummaryTitle"); }
    QString gross() const { return screen("shiftGross"); }
    QString discounts() const { return screen("shiftDiscounts"); }
    QString orders() const { return screen("shiftOrders"); }
    QString cashSales() const { return screen("shiftCashSales"); }
    QString refunds() const { return screen("shiftRefunds"); }
    QString netSales() const { return screen("shiftNetSales"); }
    QString summaryCalculationTemplate() const { return screen("shiftSummaryCalculation"); }
    // "1 invoice", "7 invoices", in each language's number forms.
    QString invoiceCount(int count) const {
        return counted(count, {"shiftInvoiceCountOne", "shiftInvoiceCountTwo", "shiftInvoiceCountFew",
                               "shiftInvoiceCount"});
    }
    // A payment method's count: "1 payment", "7 payments". A sale split between methods is a payment
    // under each, so the methods' counts may come to more than the orders.
    QString paymentCount(int count) const {
        return counted(count, {"shiftPaymentCountOne", "shiftPaymentCountTwo", "shiftPaymentCountFew",
                               "shiftPaymentCount"});
    }
    QString splitPaymentsNote() const { return screen("shiftSplitPaymentsNote"); }
    // "{held}" held orders open; the second also says that "{kitchen}" of them are with the kitchen,
    // for a register whose kitchen has some (a shop without a kitchen never reads of one).
    QString openOrdersTemplate(bool withKitchen) const {
        return withKitchen ? screen("shiftOpenOrdersWithKitchen") : screen("shiftOpenOrders");
    }
    QString openOrdersStayHeld() const { return screen("shiftOpenOrdersStayHeld"); }
    QString openOrdersGo() const { return screen("shiftOpenOrdersGo"); }
    QString closeConfirmTemplate() const { return screen("shiftCloseConfirmMessage"); }
    QString closeConfirmWithoutReportTemplate() const { return screen("shiftCloseConfirmWithoutReport"); }
    QString historyTitle() const { return screen("shiftHistoryTitle"); }
    QString historyEmpty() const { return screen("shiftHistoryEmpty"); }
    QString historyShift() const { return screen("shiftHistoryShift"); }
    QString historyStillOpen() const { return screen("shiftHistoryStillOpen"); }
    QString historyClose() const { return screen("shiftHistoryClose"); }
    QString pagePrevious() const { return screen("shiftPagePrevious"); }
    QString pageNext() const { return screen("shiftPageNext"); }
    QString pageOfTemplate() const { return screen("shiftPageOf"); }
    QString detailsTitle() const { return screen("shiftDetailsTitle"); }
    QString reportPreview() const { return screen("shiftReportPreview"); }
    QString reportPrint() const { return screen("shiftReportPrint"); }
    QString refresh() const { return screen("shiftRefresh"); }
    QString notFound() const { return screen("shiftNotFound"); }
    QString notFoundText() const { return screen("shiftNotFoundText"); }
    QString reportHeading() const { return screen("shiftReportHeading"); }
    QString openedAt() const { return screen("shiftOpenedAt"); }
    QString closedAt() const { return screen("shiftClosedAt"); }
    QString stateOpen() const { return screen("shiftStateOpen"); }
    QString stateClosed() const { return screen("shiftStateClosed"); }
    QString chipReportDate() const { return screen("shiftChipReportDate"); }
    QString chipRegister() const { return screen("shiftChipRegister"); }
    QString chipCashier() const { return screen("shiftChipCashier"); }
    QString chipOpenedBy() const { return screen("shiftChipOpenedBy"); }
    QString chipClosedBy() const { return screen("shiftChipClosedBy"); }
    QString nameSeparator() const { return screen("shiftNameSeparator"); }
    QString closingNotesLine() const { return screen("shiftClosingNotesLine"); }
    QString orderCount() const { return screen("shiftOrderCount"); }
    QString cashSaleCount() const { return screen("shiftCashSaleCount"); }
    QString detailsCalculationTemplate() const { return screen("shiftDetailsCalculation"); }
    QString salesByMethod() const { return screen("shiftSalesByMethod"); }
    QString noSales() const { return screen("shiftNoSales"); }
    QString tableMethod() const { return screen("shiftTableMethod"); }
    QString tablePayments() const { return screen("shiftTablePayments"); }
    QString tableTotal() const { return screen("shiftTableTotal"); }
    QString tableFinalTotal() const { return screen("shiftTableFinalTotal"); }
    QString invoicesTitle() const { return screen("shiftInvoicesTitle"); }
    QString noInvoices() const { return screen("shiftNoInvoices"); }
    QString offlineInvoice() const { return screen("shiftOfflineInvoice"); }
    QString invoiceSubtitleTemplate() const { return screen("shiftInvoiceSubtitle"); }
    QString reportPrinted() const { return screen("shiftReportPrinted"); }
    QString previewNotReady() const { return screen("shiftPreviewNotReady"); }
};

} // namespace tpos

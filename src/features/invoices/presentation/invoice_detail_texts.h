#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The texts of the invoice detail page, from the table's "Invoice detail page" block.
class InvoiceDetailTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString back() const { return screen("invoiceDetailBack"); }
    QString title() const { return screen("invoiceDetailTitle"); }
    QString invoiceNumber() const { return screen("invoiceDetailInvoiceNumber"); }
    QString statusPaid() const { return screen("invoiceDetailStatusPaid"); }
    QString statusVoided() const { return screen("invoiceDetailStatusVoided"); }
    QString statusRefunded() const { return screen("invoiceDetailStatusRefunded"); }
    QString statusPartiallyRefunded() const { return screen("invoiceDetailStatusPartiallyRefunded"); }
    QString syncSynced() const { return screen("invoiceDetailSyncSynced"); }
    QString syncSyncing() const { return screen("invoiceDetailSyncSyncing"); }
    QString syncFailed() const { return screen("invoiceDetailSyncFailed"); }
    QString syncConflict() const { return screen("invoiceDetailSyncConflict"); }
    QString syncPending() const { return screen("invoiceDetailSyncPending"); }
    QString totalTile() const { return screen("invoiceDetailTotal"); }
    QString paid() const { return screen("invoiceDetailPaid"); }
    QString change() const { return screen("invoiceDetailChange"); }
    QString net() const { return screen("invoiceDetailNet"); }
    QString storeDetails() const { return screen("invoiceDetailStoreDetails"); }
    QString storeId() const { return screen("invoiceDetailStoreId"); }
    QString cashierAndShift() const { return screen("invoiceDetailCashierAndShift"); }
    QString shiftId() const { return screen("invoiceDetailShiftId"); }
    QString paymentDetails() const { return screen("invoiceDetailPaymentDetails"); }
    QString lastFourDigits() const { return screen("invoiceDetailLastFour"); }
    QString refunded() const { return screen("invoiceDetailRefunded"); }
    QString coupon() const { return screen("invoiceDetailCoupon"); }
    QString statusAndTime() const { return screen("invoiceDetailStatusAndTime"); }
    QString status() const { return screen("invoiceDetailStatus"); }
    QString syncStatus() const { return screen("invoiceDetailSyncStatus"); }
    QString createdAt() const { return screen("invoiceDetailCreatedAt"); }
    QString serverInvoiceNumber() const { return screen("invoiceDetailServerNumber"); }
    QString refundReason() const { return screen("invoiceDetailRefundReason"); }
    QString customerInformation() const { return screen("invoiceDetailCustomer"); }
    QString name() const { return screen("invoiceDetailName"); }
    QString phone() const { return screen("invoiceDetailPhone"); }
    QString invoiceItems() const { return screen("invoiceDetailItems"); }
    QString note() const { return screen("invoiceDetailNote"); }
    QString fullInvoiceNumber() const { return screen("invoiceDetailFullNumber"); }
};

} // namespace tpos

#pragma once

#include "core/localization/translation_table.h"
#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The synchronisation page's texts, in the language of a widget's tree or of a code.
class SyncTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString refreshStatus() const { return screen("syncRefreshStatus"); }
    QString synchronizing() const { return screen("syncSynchronizing"); }
    QString connected() const { return screen("syncConnected"); }
    QString workingOffline() const { return screen("syncWorkingOffline"); }
    QString noSuccessfulSync() const { return screen("syncNoSuccessfulSync"); }
    QString lastSync() const { return screen("syncLastSync"); }
    QString pendingMetric() const { return screen("syncPendingMetric"); }
    QString failedMetric() const { return screen("syncFailedMetric"); }
    QString conflictsMetric() const { return screen("syncConflictsMetric"); }
    QString running() const { return screen("syncRunning"); }
    QString syncNow() const { return screen("syncSyncNow"); }
    QString connectionUnavailable() const { return screen("syncConnectionUnavailable"); }
    QString conflictsHeading() const { return screen("syncConflictsHeading"); }
    QString conflictsHint() const { return screen("syncConflictsHint"); }
    QString queueHeading() const { return screen("syncQueueHeading"); }
    QString queueEmptyTitle() const { return screen("syncQueueEmptyTitle"); }
    QString queueEmptyMessage() const { return screen("syncQueueEmptyMessage"); }
    // The badge of a conflict: the number of changed fields with the noun in the number's form.
    QString changedFieldsCount(int count) const {
        return counted(count, {screenKey("syncChangedFieldsOne"), screenKey("syncChangedFieldsTwo"),
                               screenKey("syncChangedFieldsFew"), screenKey("syncChangedFieldsCount"),
                               screenKey("syncChangedFieldsMany")});
    }
    QString changedFields() const { return screen("syncChangedFields"); }
    QString noFieldDetails() const { return screen("syncNoFieldDetails"); }
    QString deviceVersion() const { return screen("syncDeviceVersion"); }
    QString serverVersion() const { return screen("syncServerVersion"); }
    QString useServer() const { return screen("syncUseServer"); }
    QString useDevice() const { return screen("syncUseDevice"); }
    QString manualResolution() const { return screen("syncManualResolution"); }
    QString statusPending() const { return screen("syncStatusPending"); }
    QString statusSending() const { return screen("syncStatusSending"); }
    QString statusSynced() const { return screen("syncStatusSynced"); }
    QString statusFailed() const { return screen("syncStatusFailed"); }
    QString statusConflict() const { return screen("syncStatusConflict"); }
    QString statusBlocked() const { return screen("syncStatusBlocked"); }
    QString attempts() const { return screen("syncAttempts"); }
    QString retryOperation() const { return screen("syncRetryOperation"); }
    QString deleteOperation() const { return screen("syncDeleteOperation"); }
    QString resolveConflictFirst() const { return screen("syncResolveConflictFirst"); }
    QString deleteTitle() const { return screen("syncDeleteTitle"); }
    QString deleteMessage() const { return screen("syncDeleteMessage"); }
    QString lossSale(const QString& ref, const QString& amount) const {
        return screen("syncLossSale")
            .replace(QStringLiteral("{ref}"), ref)
            .replace(QStringLiteral("{amount}"), amount);
    }
    QString lossVoid(const QString& ref) const { return screen("syncLossVoid", "{ref}", ref); }
    QString lossRefund(const QString& amount, const QString& ref) const {
        return screen("syncLossRefund")
            .replace(QStringLiteral("{amount}"), amount)
            .replace(QStringLiteral("{ref}"), ref);
    }
    QString lossPaymentChange(const QString& ref) const {
        return screen("syncLossPaymentChange", "{ref}", ref);
    }
    QString lossMessage(const QString& what) const { return screen("syncLossMessage", "{what}", what); }
    QString deleteForGood() const { return screen("syncDeleteForGood"); }
    QString deleteNeedsSettings() const { return screen("syncDeleteNeedsSettings"); }
    QString resolveNeedsSettings() const { return screen("syncResolveNeedsSettings"); }
    QString resolveMessage() const { return screen("syncResolveMessage"); }
    QString useServerVersion() const { return screen("syncUseServerVersion"); }
    QString useDeviceVersion() const { return screen("syncUseDeviceVersion"); }
    QString applyManual() const { return screen("syncApplyManual"); }
    QString manualTitle() const { return screen("syncManualTitle"); }
    QString manualHint() const { return screen("syncManualHint"); }
    QString applyVersion() const { return screen("syncApplyVersion"); }
    QString entityInvoice() const { return screen("syncEntityInvoice"); }
    QString entityProduct() const { return screen("syncEntityProduct"); }
    QString entityCategory() const { return screen("syncEntityCategory"); }
    QString entityPayment() const { return screen("syncEntityPayment"); }
    QString entityShift() const { return screen("syncEntityShift"); }
    QString entityEmployee() const { return screen("syncEntityEmployee"); }
    QString entityCustomer() const { return screen("syncEntityCustomer"); }
    QString entityStockMovement() const { return screen("syncEntityStockMovement"); }
    QString entityCouponRedemption() const { return screen("syncEntityCouponRedemption"); }
    QString operationCreate() const { return screen("syncOperationCreate"); }
    QString operationUpdate() const { return screen("syncOperationUpdate"); }
    QString operationDelete() const { return screen("syncOperationDelete"); }
    QString operationSync() const { return screen("syncOperationSync"); }
    QString operationOpen() const { return screen("syncOperationOpen"); }
    QString operationClose() const { return screen("syncOperationClose"); }
    QString operationRefund() const { return screen("syncOperationRefund"); }
    QString operationVoid() const { return screen("syncOperationVoid"); }
};

} // namespace tpos

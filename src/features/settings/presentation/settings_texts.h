#pragma once

#include "core/localization/translation_table.h"
#include "shared/ui/widgets/screen_texts.h"

#include <QStringList>
#include <exception>

namespace tpos {

struct DiscoveredPrinter;
struct PrinterProbeResult;
struct SyncResult;

// The texts of the settings and printer screens, from the table's "Settings and printers" block.
// Common words (save, cancel, close...) are AppLocalizations'. Texts with a place for a value take it
// as an argument.
class SettingsTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString generalAppSettings() const { return screen("settingsGeneralAppSettings"); }
    QString appLanguage() const { return screen("settingsAppLanguage"); }
    QString languageSavedOnDevice() const { return screen("settingsLanguageSavedOnDevice"); }
    QString settingsFullSyncTitle() const { return screen("settingsFullSyncTitle"); }
    QString fullSyncSubtitle() const { return screen("settingsFullSyncSubtitle"); }
    QString runningFullSync() const { return screen("settingsRunningFullSync"); }
    QString settingsSignOut() const { return screen("settingsSignOut"); }
    QString signOutKeepsOfflineWork() const { return screen("settingsSignOutKeepsOfflineWork"); }
    QString productCatalog() const { return screen("settingsProductCatalog"); }
    QString productCatalogDescription() const { return screen("settingsProductCatalogDescription"); }
    QString updateCatalog() const { return screen("settingsUpdateCatalog"); }
    QString updatingCatalog() const { return screen("settingsUpdatingCatalog"); }
    QString deviceOfflineOperationsKept() const { return screen("settingsDeviceOfflineOperationsKept"); }
    QString fullSyncFailed() const { return screen("settingsFullSyncFailed"); }
    QString catalogUpdated() const { return screen("settingsCatalogUpdated"); }
    QString catalogUpdateFailed() const { return screen("settingsCatalogUpdateFailed"); }
    QString posSessionWillEnd() const { return screen("settingsPosSessionWillEnd"); }
    QString posPrinterSetup() const { return screen("settingsPosPrinterSetup"); }
    QString listSeparator() const { return screen("settingsListSeparator"); }
    QString discoverPrinters() const { return screen("settingsDiscoverPrinters"); }
    QString searchingPrinters() const { return screen("settingsSearchingPrinters"); }
    QString addPrinterManually() const { return screen("settingsAddPrinterManually"); }
    QString discoveredDevices() const { return screen("settingsDiscoveredDevices"); }
    QString discoveredDevicesSubtitle() const { return screen("settingsDiscoveredDevicesSubtitle"); }
    QString noPrintersFound() const { return screen("settingsNoPrintersFound"); }
    QString startPrinterSearch() const { return screen("settingsStartPrinterSearch"); }
    QString addDiscoveredPrinter() const { return screen("settingsAddDiscoveredPrinter"); }
    QString printerDiscoveryFailed() const { return screen("settingsPrinterDiscoveryFailed"); }
    QString savedPrinters() const { return screen("settingsSavedPrinters"); }
    QString savedPrintersSubtitle() const { return screen("settingsSavedPrintersSubtitle"); }
    QString noSavedPrinters() const { return screen("settingsNoSavedPrinters"); }
    QString printerWithoutConnection() const { return screen("settingsPrinterWithoutConnection"); }
    QString customerReceipts() const { return screen("settingsCustomerReceipts"); }
    QString kitchenBadge() const { return screen("settingsKitchenBadge"); }
    QString printLanguageArabic() const { return screen("settingsPrintLanguageArabic"); }
    QString printLanguageBoth() const { return screen("settingsPrintLanguageBoth"); }
    QString printLanguageEnglishName() const { return screen("settingsPrintLanguageEnglishName"); }
    // A printer's kitchen tickets' language beside its receipts' one.
    QString kitchenLanguage(const QString& language) const {
        return screen("settingsKitchenLanguageBadge", "{language}", language);
    }
    QString kitchenLanguageNote(const QString& language) const {
        return screen("settingsKitchenLanguageNote", "{language}", language);
    }
    QString printerTestPrint() const { return screen("settingsPrinterTestPrint"); }
    QString editPrinter() const { return screen("settingsEditPrinter"); }
    QString deletePrinter() const { return screen("settingsDeletePrinter"); }
    QString setDefaultReceiptPrinter() const { return screen("settingsSetDefaultReceiptPrinter"); }
    QString setDefaultKitchenPrinter() const { return screen("settingsSetDefaultKitchenPrinter"); }
    QString allKitchenCategories() const { return screen("settingsAllKitchenCategories"); }
    QString defaultKitchenPrinterSelected() const { return screen("settingsDefaultKitchenPrinterSelected"); }
    QString defaultReceiptPrinterSelected() const { return screen("settingsDefaultReceiptPrinterSelected"); }
    QString deletePrinterTitle() const { return screen("settingsDeletePrinterTitle"); }
    QString testPagePrinted() const { return screen("settingsTestPagePrinted"); }
    QString testPageNotPrinted() const { return screen("settingsTestPageNotPrinted"); }
    QString testPageNotPrintedBecause(const QString& reason) const {
        return screen("settingsTestPageNotPrintedBecause", "{reason}", reason);
    }
    QString printingFailed() const { return screen("settingsPrintingFailed"); }
    QString printQueueTitle() const { return screen("settingsPrintQueueTitle"); }
    QString printQueueNewer() const { return screen("settingsPrintQueueNewer"); }
    QString printQueueOlder() const { return screen("settingsPrintQueueOlder"); }
    QString printQueuePage(const QString& page, const QString& count) const {
        return screen("settingsPrintQueuePage", "{page}", page).replace(QStringLiteral("{count}"), count);
    }
    QString printQueueSubtitle() const { return screen("settingsPrintQueueSubtitle"); }
    QString noPrintJobs() const { return screen("settingsNoPrintJobs"); }
    QString printJobPending() const { return screen("settingsPrintJobPending"); }
    QString printJobPrinting() const { return screen("settingsPrintJobPrinting"); }
    QString printJobFailed() const { return screen("settingsPrintJobFailed"); }
    QString printJobCompleted() const { return screen("settingsPrintJobCompleted"); }
    QString printJobCancelled() const { return screen("settingsPrintJobCancelled"); }
    // "Attempts: 2 — the last 2026-12-17 10:42:05"; before the first, the time it was queued.
    QString printAttemptsAt(std::int64_t attempts, const QString& time, bool tried) const {
        return screen(tried ? screenKey("settingsPrintAttemptsLast")
                            : screenKey("settingsPrintAttemptsQueued"),
                      "{count}", QString::number(attempts))
            .replace(QStringLiteral("{time}"), time);
    }
    QString retryPrintJob() const { return screen("settingsRetryPrintJob"); }
    QString printPrintJob() const { return screen("settingsPrintPrintJob"); }
    QString cancelPrintJob() const { return screen("settingsCancelPrintJob"); }
    QString printerMayHaveCompleted() const { return screen("settingsPrinterMayHaveCompleted"); }
    QString printerMayHaveCompletedText() const { return screen("settingsPrinterMayHaveCompletedText"); }
    QString checkedPrintAgain() const { return screen("settingsCheckedPrintAgain"); }
    QString cancelPrintJobTitle() const { return screen("settingsCancelPrintJobTitle"); }
    QString cancelPrintJobText() const { return screen("settingsCancelPrintJobText"); }
    QString keepPrintJob() const { return screen("settingsKeepPrintJob"); }
    QString addPrinterTitle() const { return screen("settingsAddPrinterTitle"); }
    QString editPrinterTitle() const { return screen("settingsEditPrinterTitle"); }
    QString printerNameLabel() const { return screen("settingsPrinterNameLabel"); }
    QString printerConnectionMethod() const { return screen("settingsPrinterConnectionMethod"); }
    QString printerHostAndPort() const { return screen("settingsPrinterHostAndPort"); }
    QString printerConnectionIdentifier() const { return screen("settingsPrinterConnectionIdentifier"); }
    QString installedPrinter() const { return screen("settingsInstalledPrinter"); }
    QString noInstalledPrinters() const { return screen("settingsNoInstalledPrinters"); }
    QString chooseInstalledPrinter() const { return screen("settingsChooseInstalledPrinter"); }
    QString printerUsageLabel() const { return screen("settingsPrinterUsageLabel"); }
    QString kitchenTickets() const { return screen("settingsKitchenTickets"); }
    QString customerAndKitchen() const { return screen("settingsCustomerAndKitchen"); }
    QString kitchenCategoriesForPrinter() const { return screen("settingsKitchenCategoriesForPrinter"); }
    QString kitchenCategoriesHint() const { return screen("settingsKitchenCategoriesHint"); }
    QString actualPrintWidth() const { return screen("settingsActualPrintWidth"); }
    QString allowedPrintWidth() const { return screen("settingsAllowedPrintWidth"); }
    QString receiptAndKitchenLanguage() const { return screen("settingsReceiptAndKitchenLanguage"); }
    QString receiptFontSize() const { return screen("settingsReceiptFontSize"); }
    QString testPrinterConnection() const { return screen("settingsTestPrinterConnection"); }
    QString printerNameRequired() const { return screen("settingsPrinterNameRequired"); }
    QString enterValidWidth() const { return screen("settingsEnterValidWidth"); }
    QString widthOutOfRange() const { return screen("settingsWidthOutOfRange"); }
    QString connectionTestFailed() const { return screen("settingsConnectionTestFailed"); }
    QString printerSettingsSaved() const { return screen("settingsPrinterSettingsSaved"); }
    QString unableToSavePrinter() const { return screen("settingsUnableToSavePrinter"); }
    QString unableToChangePrinter() const { return screen("settingsUnableToChangePrinter"); }
    QString printJobNotRetried() const { return screen("settingsPrintJobNotRetried"); }
    QString printJobNotCancelled() const { return screen("settingsPrintJobNotCancelled"); }
    QString connectedPrinters() const { return screen("settingsConnectedPrinters"); }
    QString previewReceiptPdf() const { return screen("settingsPreviewReceiptPdf"); }
    QString buildingReceiptPreview() const { return screen("settingsBuildingReceiptPreview"); }
    QString waitForPosData() const { return screen("settingsWaitForPosData"); }
    QString addPrinterBeforePreview() const { return screen("settingsAddPrinterBeforePreview"); }
    QString receiptPreviewFailed() const { return screen("settingsReceiptPreviewFailed"); }
    QString choosePreviewPrinter() const { return screen("settingsChoosePreviewPrinter"); }
    QString previewUsesSavedSettings() const { return screen("settingsPreviewUsesSavedSettings"); }
    QString millimetres() const { return screen("settingsMillimetres"); }
    QString printersLinkedToDevice() const { return screen("settingsPrintersLinkedToDevice"); }
    QString printersLinkedNote() const { return screen("settingsPrintersLinkedNote"); }
    QString noConnectedPrinters() const { return screen("settingsNoConnectedPrinters"); }
    QString noConnectionDetails() const { return screen("settingsNoConnectionDetails"); }
    QString removeFromThisDevice() const { return screen("settingsRemoveFromThisDevice"); }
    QString removePrinterTitle() const { return screen("settingsRemovePrinterTitle"); }
    QString removePrinter() const { return screen("settingsRemovePrinter"); }
    QString printerRemovedHere() const { return screen("settingsPrinterRemovedHere"); }
    QString networkPrinterFound() const { return screen("settingsNetworkPrinterFound"); }
    QString useAsReceiptPrinter() const { return screen("settingsUseAsReceiptPrinter"); }
    QString notOurPrinter() const { return screen("settingsNotOurPrinter"); }
    QString networkPrinterAdopted() const { return screen("settingsNetworkPrinterAdopted"); }

    // A refusal of the connection text (PrinterConnectionProblem codes; any other error as it is).
    QString connectionProblem(const std::exception& error) const;
    // Why the printer service did not change a printer: the set-up refused to this employee, or
    // `lead` followed by the reason in its own direction.
    QString printerChangeFailure(const std::exception& error, const QString& lead) const;
    // A found printer's name: one the LAN search found carries the search's own Arabic name for it,
    // shown here as this page's "network printer" and its address; any other keeps its own.
    QString discoveredPrinterName(const DiscoveredPrinter& printer) const;
    // What a connection test found.
    QString probeOutcome(const PrinterProbeResult& result) const;
    QString fullSyncSummary(const SyncResult& result) const;
    QString unsyncedBeforeSignOut(int count) const;
    QString availablePrinterConnections(const QStringList& kindLabels) const;
    QString scanningPercent(int percent) const;
    QString fontPercent(int percent) const;
    QString kitchenCategoryList(const QStringList& names) const;
    QString deletePrinterQuestion(const QString& name) const;
    QString pdfReceiptPreviewTitle(const QString& printerName) const;
    QString removePrinterQuestion(const QString& name) const;
    QString networkPrinterFoundText(const QString& address) const;
};

} // namespace tpos

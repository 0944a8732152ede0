#pragma once

#include <QString>

class QWidget;

namespace tpos {

struct SyncResult;

// The texts of the settings and printer screens, in the language of a widget's tree or of a
// language code. Texts with a place for a value take it as an argument.
class SettingsTexts {
public:
    explicit SettingsTexts(const QWidget* context);
    explicit SettingsTexts(QString languageCode);

    const QString& languageCode() const { return _language; }
    bool isArabic() const { return _language == QLatin1String("ar"); }

#define TPOS_SETTINGS_TEXT(name) \
    QString name() const { return text(#name); }
    TPOS_SETTINGS_TEXT(generalAppSettings)
    TPOS_SETTINGS_TEXT(appLanguage)
    TPOS_SETTINGS_TEXT(languageSavedOnDevice)
    TPOS_SETTINGS_TEXT(settingsFullSyncTitle)
    TPOS_SETTINGS_TEXT(fullSyncSubtitle)
    TPOS_SETTINGS_TEXT(runningFullSync)
    TPOS_SETTINGS_TEXT(settingsSignOut)
    TPOS_SETTINGS_TEXT(signOutKeepsOfflineWork)
    TPOS_SETTINGS_TEXT(productCatalog)
    TPOS_SETTINGS_TEXT(productCatalogDescription)
    TPOS_SETTINGS_TEXT(updateCatalog)
    TPOS_SETTINGS_TEXT(updatingCatalog)
    TPOS_SETTINGS_TEXT(deviceOfflineOperationsKept)
    TPOS_SETTINGS_TEXT(fullSyncFailed)
    TPOS_SETTINGS_TEXT(catalogUpdated)
    TPOS_SETTINGS_TEXT(catalogUpdateFailed)
    TPOS_SETTINGS_TEXT(posSessionWillEnd)
    TPOS_SETTINGS_TEXT(posPrinterSetup)
    TPOS_SETTINGS_TEXT(listSeparator)
    TPOS_SETTINGS_TEXT(discoverPrinters)
    TPOS_SETTINGS_TEXT(searchingPrinters)
    TPOS_SETTINGS_TEXT(addPrinterManually)
    TPOS_SETTINGS_TEXT(discoveredDevices)
    TPOS_SETTINGS_TEXT(discoveredDevicesSubtitle)
    TPOS_SETTINGS_TEXT(noPrintersFound)
    TPOS_SETTINGS_TEXT(startPrinterSearch)
    TPOS_SETTINGS_TEXT(addDiscoveredPrinter)
    TPOS_SETTINGS_TEXT(printerDiscoveryFailed)
    TPOS_SETTINGS_TEXT(savedPrinters)
    TPOS_SETTINGS_TEXT(savedPrintersSubtitle)
    TPOS_SETTINGS_TEXT(noSavedPrinters)
    TPOS_SETTINGS_TEXT(printerWithoutConnection)
    TPOS_SETTINGS_TEXT(customerReceipts)
    TPOS_SETTINGS_TEXT(kitchenBadge)
    TPOS_SETTINGS_TEXT(printLanguageArabic)
    TPOS_SETTINGS_TEXT(printLanguageEnglish)
    TPOS_SETTINGS_TEXT(printLanguageBoth)
    TPOS_SETTINGS_TEXT(printLanguageEnglishName)
    TPOS_SETTINGS_TEXT(printerTestPrint)
    TPOS_SETTINGS_TEXT(editPrinter)
    TPOS_SETTINGS_TEXT(deletePrinter)
    TPOS_SETTINGS_TEXT(setDefaultReceiptPrinter)
    TPOS_SETTINGS_TEXT(setDefaultKitchenPrinter)
    TPOS_SETTINGS_TEXT(allKitchenCategories)
    TPOS_SETTINGS_TEXT(defaultKitchenPrinterSelected)
    TPOS_SETTINGS_TEXT(defaultReceiptPrinterSelected)
    TPOS_SETTINGS_TEXT(deletePrinterTitle)
    TPOS_SETTINGS_TEXT(testPagePrinted)
    TPOS_SETTINGS_TEXT(testPageNotPrinted)
    TPOS_SETTINGS_TEXT(printingFailed)
    TPOS_SETTINGS_TEXT(printQueueTitle)
    TPOS_SETTINGS_TEXT(printQueueSubtitle)
    TPOS_SETTINGS_TEXT(noPrintJobs)
    TPOS_SETTINGS_TEXT(kitchenTicketJob)
    TPOS_SETTINGS_TEXT(customerReceiptJob)
    TPOS_SETTINGS_TEXT(printJobPending)
    TPOS_SETTINGS_TEXT(printJobPrinting)
    TPOS_SETTINGS_TEXT(printJobFailed)
    TPOS_SETTINGS_TEXT(printJobCompleted)
    TPOS_SETTINGS_TEXT(printJobCancelled)
    TPOS_SETTINGS_TEXT(printResultUncertain)
    TPOS_SETTINGS_TEXT(printAttempts)
    TPOS_SETTINGS_TEXT(retryPrintJob)
    TPOS_SETTINGS_TEXT(cancelPrintJob)
    TPOS_SETTINGS_TEXT(printerMayHaveCompleted)
    TPOS_SETTINGS_TEXT(printerMayHaveCompletedText)
    TPOS_SETTINGS_TEXT(checkedPrintAgain)
    TPOS_SETTINGS_TEXT(cancelPrintJobTitle)
    TPOS_SETTINGS_TEXT(cancelPrintJobText)
    TPOS_SETTINGS_TEXT(keepPrintJob)
    TPOS_SETTINGS_TEXT(addPrinterTitle)
    TPOS_SETTINGS_TEXT(editPrinterTitle)
    TPOS_SETTINGS_TEXT(printerNameLabel)
    TPOS_SETTINGS_TEXT(printerConnectionMethod)
    TPOS_SETTINGS_TEXT(printerHostAndPort)
    TPOS_SETTINGS_TEXT(printerConnectionIdentifier)
    TPOS_SETTINGS_TEXT(installedPrinter)
    TPOS_SETTINGS_TEXT(noInstalledPrinters)
    TPOS_SETTINGS_TEXT(chooseInstalledPrinter)
    TPOS_SETTINGS_TEXT(printerUsageLabel)
    TPOS_SETTINGS_TEXT(kitchenTickets)
    TPOS_SETTINGS_TEXT(customerAndKitchen)
    TPOS_SETTINGS_TEXT(kitchenCategoriesForPrinter)
    TPOS_SETTINGS_TEXT(kitchenCategoriesHint)
    TPOS_SETTINGS_TEXT(actualPrintWidth)
    TPOS_SETTINGS_TEXT(allowedPrintWidth)
    TPOS_SETTINGS_TEXT(receiptAndKitchenLanguage)
    TPOS_SETTINGS_TEXT(receiptFontSize)
    TPOS_SETTINGS_TEXT(testPrinterConnection)
    TPOS_SETTINGS_TEXT(printerNameRequired)
    TPOS_SETTINGS_TEXT(enterValidWidth)
    TPOS_SETTINGS_TEXT(widthOutOfRange)
    TPOS_SETTINGS_TEXT(connectionTestFailed)
    TPOS_SETTINGS_TEXT(printerSettingsSaved)
    TPOS_SETTINGS_TEXT(unableToSavePrinter)
    TPOS_SETTINGS_TEXT(connectedPrinters)
    TPOS_SETTINGS_TEXT(previewReceiptPdf)
    TPOS_SETTINGS_TEXT(buildingReceiptPreview)
    TPOS_SETTINGS_TEXT(waitForPosData)
    TPOS_SETTINGS_TEXT(addPrinterBeforePreview)
    TPOS_SETTINGS_TEXT(receiptPreviewFailed)
    TPOS_SETTINGS_TEXT(choosePreviewPrinter)
    TPOS_SETTINGS_TEXT(previewUsesSavedSettings)
    TPOS_SETTINGS_TEXT(millimetres)
    TPOS_SETTINGS_TEXT(printersLinkedToDevice)
    TPOS_SETTINGS_TEXT(printersLinkedNote)
    TPOS_SETTINGS_TEXT(noConnectedPrinters)
    TPOS_SETTINGS_TEXT(noConnectionDetails)
    TPOS_SETTINGS_TEXT(removeFromThisDevice)
    TPOS_SETTINGS_TEXT(removePrinterTitle)
    TPOS_SETTINGS_TEXT(removePrinter)
    TPOS_SETTINGS_TEXT(printerRemovedHere)
    TPOS_SETTINGS_TEXT(networkPrinterFound)
    TPOS_SETTINGS_TEXT(useAsReceiptPrinter)
    TPOS_SETTINGS_TEXT(notOurPrinter)
    TPOS_SETTINGS_TEXT(networkPrinterAdopted)
#undef TPOS_SETTINGS_TEXT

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

private:
    QString text(const char* key) const;

    QString _language;
};

} // namespace tpos

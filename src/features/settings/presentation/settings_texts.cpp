#include "features/settings/presentation/settings_texts.h"

#include "features/sync/models/sync_result.h"

namespace tpos {

QString SettingsTexts::fullSyncSummary(const SyncResult& result) const {
    return screen("settingsFullSyncSummary")
        .replace(QStringLiteral("{pushed}"), QString::number(result.pushed))
        .replace(QStringLiteral("{pulled}"), QString::number(result.pulled))
        .replace(QStringLiteral("{failed}"), QString::number(result.failed))
        .replace(QStringLiteral("{conflicts}"), QString::number(result.conflicts));
}

QString SettingsTexts::unsyncedBeforeSignOut(int count) const {
    return screen("settingsUnsyncedBeforeSignOut", "{count}", QString::number(count));
}

QString SettingsTexts::availablePrinterConnections(const QStringList& kindLabels) const {
    return screen("settingsAvailablePrinterConnections", "{kinds}", kindLabels.join(listSeparator()));
}

namespace {
// "150%" read left to right in both languages.
QString percentText(int percent) {
    return QChar(0x2066) + QString::number(percent) + QLatin1Char('%') + QChar(0x2069);
}
} // namespace

QString SettingsTexts::scanningPercent(int percent) const {
    return screen("settingsScanningPercent", "{percent}", percentText(percent));
}

QString SettingsTexts::fontPercent(int percent) const {
    return screen("settingsFontPercent", "{percent}", percentText(percent));
}

QString SettingsTexts::kitchenCategoryList(const QStringList& names) const {
    return screen("settingsKitchenCategoryList", "{names}", names.join(listSeparator()));
}

QString SettingsTexts::deletePrinterQuestion(const QString& name) const {
    return screen("settingsDeletePrinterQuestion", "{name}", name);
}

QString SettingsTexts::pdfReceiptPreviewTitle(const QString& printerName) const {
    return screen("settingsPdfReceiptPreviewTitle", "{name}", printerName);
}

QString SettingsTexts::removePrinterQuestion(const QString& name) const {
    return screen("settingsRemovePrinterQuestion", "{name}", name);
}

QString SettingsTexts::networkPrinterFoundText(const QString& address) const {
    return screen("settingsNetworkPrinterFoundText", "{address}", address);
}

} // namespace tpos

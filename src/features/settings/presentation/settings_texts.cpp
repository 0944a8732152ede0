#include "features/settings/presentation/settings_texts.h"

#include "core/errors/app_exception.h"
#include "core/sync/sync_result.h"
#include "core/utils/json_read.h"
#include "shared/services/printing/discovery/printer_discovery_service.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/transport/printer_connection_uri.h"
#include "shared/ui/widgets/bidi_text.h"

namespace tpos {

QString SettingsTexts::fullSyncSummary(const SyncResult& result) const {
    return screen("settingsFullSyncSummary")
        .replace(QStringLiteral("{pushed}"), QString::number(result.pushed))
        .replace(QStringLiteral("{pulled}"), QString::number(result.pulled))
        .replace(QStringLiteral("{failed}"), QString::number(result.failed))
        .replace(QStringLiteral("{conflicts}"), QString::number(result.conflicts));
}

QString SettingsTexts::connectionProblem(const std::exception& error) const {
    const auto* refusal = dynamic_cast<const AppException*>(&error);
    const QString code = refusal ? refusal->code().value_or(QString()) : QString();
    namespace Problem = PrinterConnectionProblem;
    if (code == QLatin1String(Problem::required)) return screen("settingsConnectionRequired");
    if (code == QLatin1String(Problem::hostInvalid)) return screen("settingsPrinterHostInvalid");
    if (code == QLatin1String(Problem::tcpRequired)) return screen("settingsPrinterTcpRequired");
    if (code == QLatin1String(Problem::portInvalid)) return screen("settingsPrinterPortInvalid");
    if (code == QLatin1String(Problem::bluetoothInvalid)) return screen("settingsPrinterBluetoothInvalid");
    if (code == QLatin1String(Problem::kindUnsupported)) {
        const QString kind = JsonRead::textOr(refusal->details().value_or(Json::object()), {"kind"});
        return screen("settingsPrinterKindUnsupported", "{kind}", ownDirectionIsland(kind));
    }
    return errorDisplayText(error, languageCode());
}

QString SettingsTexts::printerChangeFailure(const std::exception& error, const QString& lead) const {
    const auto* refusal = dynamic_cast<const AppException*>(&error);
    if (refusal && refusal->code() == PrinterService::setupPermissionRequired)
        return screen("settingsPrinterSetupNotAllowed");
    return lead + ownDirectionIsland(errorDisplayText(error, languageCode()));
}

QString SettingsTexts::discoveredPrinterName(const DiscoveredPrinter& printer) const {
    const QString host = printer.details.value(QStringLiteral("host")).toString();
    if (printer.details.value(QStringLiteral("source")).toString() != QLatin1String("lan_scan") ||
        host.isEmpty())
        return printer.name;
    return screen("settingsLanPrinterName", "{address}", host);
}

QString SettingsTexts::probeOutcome(const PrinterProbeResult& result) const {
    switch (result.outcome) {
    case PrinterProbeOutcome::connected: return screen("settingsPrinterConnected");
    case PrinterProbeOutcome::addressInvalid: return screen("settingsPrinterAddressInvalid");
    case PrinterProbeOutcome::hostMissing: return screen("settingsPrinterHostMissing");
    case PrinterProbeOutcome::connectFailed:
        return screen("settingsPrinterConnectFailed") + ownDirectionIsland(result.detail);
    case PrinterProbeOutcome::unsupportedHere: return screen("settingsPrinterConnectionNotHere");
    case PrinterProbeOutcome::channelFailed:
        return result.detail.isEmpty()
                   ? screen("settingsPrinterUnreachable")
                   : screen("settingsPrinterConnectFailed") + ownDirectionIsland(result.detail);
    case PrinterProbeOutcome::schemeUnsupported:
        return screen("settingsPrinterSchemeUnsupported", "{scheme}", ownDirectionIsland(result.detail));
    }
    return result.message;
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

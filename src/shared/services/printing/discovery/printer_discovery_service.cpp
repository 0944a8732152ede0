#include "shared/services/printing/discovery/printer_discovery_service.h"

#include "core/localization/translation_table.h"
#include "shared/services/printing/transport/printer_connection_uri.h"

#include <QElapsedTimer>
#include <QMap>
#include <algorithm>

namespace tpos {

DiscoveredPrinter DiscoveredPrinter::fromHost(const QVariantMap& entry) {
    DiscoveredPrinter printer;
    printer.name = entry.value(QStringLiteral("name")).toString().trimmed();
    if (printer.name.isEmpty()) printer.name = QStringLiteral("POS printer");
    const QVariant type = entry.value(QStringLiteral("type"));
    printer.type = type.isValid() && !type.isNull() ? type.toString().toLower() : QStringLiteral("usb");
    printer.connectionUri = entry.value(QStringLiteral("connectionUri")).toString();
    const QVariant details = entry.value(QStringLiteral("details"));
    if (details.typeId() == QMetaType::QVariantMap) printer.details = details.toMap();
    return printer;
}

DiscoveredPrinter DiscoveredPrinter::fromLan(const QString& address) {
    DiscoveredPrinter printer;
    printer.name = QStringLiteral("طابعة شبكة ") + address;
    printer.type = QStringLiteral("network");
    printer.connectionUri =
        QStringLiteral("tcp://%1:%2").arg(address).arg(PrinterDiscoveryService::printerPort);
    printer.details.insert(QStringLiteral("host"), address);
    printer.details.insert(QStringLiteral("port"), PrinterDiscoveryService::printerPort);
    printer.details.insert(QStringLiteral("source"), QStringLiteral("lan_scan"));
    return printer;
}

PrinterDeviceChanges& PrinterDeviceChanges::instance() {
    static PrinterDeviceChanges changes;
    return changes;
}

PrinterDiscoveryService::PrinterDiscoveryService(std::shared_ptr<RawPrinterChannel> channel,
                                                 std::shared_ptr<LanAddressSource> addresses,
                                                 std::shared_ptr<LanConnector> connector)
    : PrinterDiscoveryService(std::move(channel), std::move(addresses), std::move(connector), Timeouts()) {}

PrinterDiscoveryService::PrinterDiscoveryService(std::shared_ptr<RawPrinterChannel> channel,
                                                 std::shared_ptr<LanAddressSource> addresses,
                                                 std::shared_ptr<LanConnector> connector, Timeouts timeouts)
    : _channel(std::move(channel)), _addresses(std::move(addresses)), _connector(std::move(connector)),
      _timeouts(timeouts) {}

QString PrinterDiscoveryService::normalizeConnectionUri(const QString& connectionType,
                                                        const QString& connectionText) {
    return tpos::normalizeConnectionUri(connectionType, connectionText);
}

PrinterDeviceChanges& PrinterDiscoveryService::deviceChanges() {
    if (!_channel->hasIncomingCallHandler()) {
        _channel->setIncomingCallHandler([](const QString& method, const QVariant&) {
            if (method == QLatin1String("printerDevicesChanged"))
                Q_EMIT PrinterDeviceChanges::instance().changed();
            return QVariant();
        });
    }
    return PrinterDeviceChanges::instance();
}

QCoro::Task<std::vector<DiscoveredPrinter>> PrinterDiscoveryService::discoverNativePrinters() {
    QVariantList entries;
    try {
        entries = co_await _channel->discoverPrinters();
    } catch (const RawPrinterChannelError&) {
        // No host program, or Windows could not list its printers: nothing installed to offer.
        co_return std::vector<DiscoveredPrinter>();
    }
    std::vector<DiscoveredPrinter> printers;
    for (const QVariant& entry : entries) {
        if (entry.typeId() != QMetaType::QVariantMap) continue;
        DiscoveredPrinter printer = DiscoveredPrinter::fromHost(entry.toMap());
        if (!printer.connectionUri.isEmpty()) printers.push_back(std::move(printer));
    }
    co_return printers;
}

QCoro::Task<std::vector<DiscoveredPrinter>>
PrinterDiscoveryService::discoverNetworkPrinters(std::function<void(double)> onProgress) {
    const LanScanPlan plan = LanScanPlan::from(_addresses ? _addresses->localAddresses() : QStringList());
    std::vector<DiscoveredPrinter> found;
    if (plan.prefixes.isEmpty()) {
        if (onProgress) onProgress(1.0);
        co_return found;
    }
    LanScanOptions options;
    options.batchHosts = batchHosts;
    options.ports = {printerPort};
    options.attemptTimeout = _timeouts.scanAttempt;
    std::function<void(const LanTarget&)> onHit = [&found](const LanTarget& target) {
        found.push_back(DiscoveredPrinter::fromLan(target.host));
    };
    auto scan =
        scanLanNetworks(*_connector, plan.prefixes, plan.ownAddresses, options, std::move(onHit), onProgress);
    co_await std::move(scan);
    co_return found;
}

QCoro::Task<std::vector<DiscoveredPrinter>>
PrinterDiscoveryService::discoverAll(std::function<void(double)> onProgress) {
    double reported = -1;
    const auto report = [&onProgress, &reported](double value) {
        if (onProgress && value != reported) onProgress(value);
        reported = value;
    };
    report(0.02);
    QMap<QString, DiscoveredPrinter> byIdentity;
    const std::vector<DiscoveredPrinter> native = co_await discoverNativePrinters();
    for (const DiscoveredPrinter& printer : native)
        byIdentity.insert(printerConnectionIdentity(printer.connectionUri, printer.type), printer);
    report(0.12);
    std::function<void(double)> scanProgress = [&report](double p) { report(0.12 + p * 0.88); };
    auto scan = discoverNetworkPrinters(std::move(scanProgress));
    const std::vector<DiscoveredPrinter> network = co_await std::move(scan);
    for (const DiscoveredPrinter& printer : network)
        byIdentity.insert(printerConnectionIdentity(printer.connectionUri, printer.type), printer);

    std::vector<DiscoveredPrinter> printers(byIdentity.begin(), byIdentity.end());
    std::stable_sort(printers.begin(), printers.end(), [](const auto& a, const auto& b) {
        return a.type != b.type ? a.type < b.type : a.name < b.name;
    });
    report(1.0);
    co_return printers;
}

QCoro::Task<PrinterProbeResult> PrinterDiscoveryService::probe(QString connectionUri) {
    QElapsedTimer timer;
    timer.start();
    const auto elapsed = [&timer] { return std::chrono::milliseconds(timer.elapsed()); };
    // The result's message (for logs) in the words the printer settings show for each outcome.
    const auto said = [](const char* key) { return TranslationTable::screenText(key, QStringLiteral("ar")); };
    const QString success = said(screenKey("settingsPrinterConnected"));
    PrinterProbeResult result;

    const std::optional<PrinterConnectionUri> uri = PrinterConnectionUri::parse(connectionUri.trimmed());
    if (!uri || uri->scheme.isEmpty()) {
        result.message = said(screenKey("settingsPrinterAddressInvalid"));
        result.outcome = PrinterProbeOutcome::addressInvalid;
        co_return result;
    }
    if (uri->scheme == QLatin1String("tcp")) {
        const std::optional<PrinterHostPort> hostPort = PrinterHostPort::fromAuthority(uri->authority);
        if (!hostPort || hostPort->host.isEmpty()) {
            result.message = said(screenKey("settingsPrinterHostMissing"));
            result.outcome = PrinterProbeOutcome::hostMissing;
            co_return result;
        }
        const qint64 port = hostPort->portValue().value_or(printerPort);
        auto attempt =
            tcpConnectionError(hostPort->host, int(std::clamp<qint64>(port, 0, 70000)), _timeouts.probe);
        const std::optional<QString> error = co_await std::move(attempt);
        result.message = error ? said(screenKey("settingsPrinterConnectFailed")) + *error : success;
        result.outcome = error ? PrinterProbeOutcome::connectFailed : PrinterProbeOutcome::connected;
        result.detail = error.value_or(QString());
        result.elapsed = elapsed();
        co_return result;
    }
    if (uri->scheme == QLatin1String("usb") || uri->scheme == QLatin1String("bluetooth") ||
        uri->scheme == QLatin1String("bt")) {
        try {
            co_await _channel->probePrinter(connectionUri);
            result.message = success;
            result.outcome = PrinterProbeOutcome::connected;
            result.elapsed = elapsed();
        } catch (const RawPrinterChannelMissingError&) {
            result.message = said(screenKey("settingsPrinterConnectionNotHere"));
            result.outcome = PrinterProbeOutcome::unsupportedHere;
        } catch (const RawPrinterChannelError& error) {
            result.message =
                error.message().isEmpty() ? said(screenKey("settingsPrinterUnreachable")) : error.message();
            result.outcome = PrinterProbeOutcome::channelFailed;
            result.detail = error.message();
            result.elapsed = elapsed();
        }
        co_return result;
    }
    result.message = TableText{screenKey("settingsPrinterSchemeUnsupported"), {{"{scheme}", uri->scheme}}}.in(
        QStringLiteral("ar"));
    result.outcome = PrinterProbeOutcome::schemeUnsupported;
    result.detail = uri->scheme;
    co_return result;
}

const Provider<PrinterDiscoveryService> printerDiscoveryServiceProvider{
    "printerDiscoveryService", [](ProviderContainer& container) {
        return std::make_shared<PrinterDiscoveryService>(container.read(rawPrinterChannelProvider),
                                                         container.read(lanAddressSourceProvider),
                                                         container.read(lanConnectorProvider));
    }};

} // namespace tpos

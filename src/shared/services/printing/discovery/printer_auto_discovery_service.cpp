#include "shared/services/printing/discovery/printer_auto_discovery_service.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/utils/detached_task.h"
#include "shared/services/printing/printers/managed_printer_service.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/transport/printer_connection_uri.h"

#include <QMap>

namespace tpos {
namespace {

bool nameHasAny(const QString& name, const QStringList& words) {
    const QString lower = name.toLower();
    return std::any_of(words.begin(), words.end(),
                       [&lower](const QString& word) { return lower.contains(word); });
}

void logPassFailure(const std::exception& error) {
    AppLogger::event(QStringLiteral("printer_auto_discovery.pass_failed"),
                     {{"error", errorDisplayText(error)}});
}

} // namespace

PrinterAutoDiscoveryService::PrinterAutoDiscoveryService(std::shared_ptr<PrinterDiscoveryService> discovery,
                                                         std::shared_ptr<PrinterService> printers)
    : PrinterAutoDiscoveryService(std::move(discovery), std::move(printers), Intervals()) {}

PrinterAutoDiscoveryService::PrinterAutoDiscoveryService(std::shared_ptr<PrinterDiscoveryService> discovery,
                                                         std::shared_ptr<PrinterService> printers,
                                                         Intervals intervals)
    : _discovery(std::move(discovery)), _printers(std::move(printers)), _intervals(intervals) {
    connect(&_hostTimer, &QTimer::timeout, this, [this] { refreshInBackground(false); });
    connect(&_lanTimer, &QTimer::timeout, this, [this] { refreshInBackground(true); });
}

PrinterAutoDiscoveryService::~PrinterAutoDiscoveryService() {
    *_alive = false;
    dispose();
}

bool PrinterAutoDiscoveryService::looksLikeThermalPrinter(const QString& name) {
    static const QStringList words{"pos",    "receipt", "thermal", "xprinter", "gprinter", "hprt",
                                   "rongta", "zjiang",  "bixolon", "epson tm", "star tsp", "citizen",
                                   "sunmi",  "zywell",  "goojprt", "munbyn"};
    return nameHasAny(name, words);
}

bool PrinterAutoDiscoveryService::looksVirtual(const QString& name) {
    static const QStringList words{"pdf", "onenote", "xps", "fax", "document writer"};
    return nameHasAny(name, words);
}

bool PrinterAutoDiscoveryService::isSafeForAutomaticConfiguration(const DiscoveredPrinter& printer) {
    if (printer.isBluetooth()) return false;
    if (printer.isNetwork()) return true;
    if (!printer.isUsb()) return false;
    const QString port = printer.details.value(QStringLiteral("port")).toString().trimmed().toUpper();
    if (!port.startsWith(QLatin1String("USB"))) return false;
    if (looksVirtual(printer.name)) return false;
    return looksLikeThermalPrinter(printer.name);
}

void PrinterAutoDiscoveryService::start() {
    if (_started) return;
    _started = true;
    _deviceChanges = connect(&_discovery->deviceChanges(), &PrinterDeviceChanges::changed, this,
                             [this] { refreshInBackground(false); });
    refreshInBackground(true);
    _hostTimer.start(_intervals.hostPass);
    _lanTimer.start(_intervals.lanPass);
}

void PrinterAutoDiscoveryService::dispose() {
    _started = false;
    _hostTimer.stop();
    _lanTimer.stop();
    disconnect(_deviceChanges);
}

void PrinterAutoDiscoveryService::refreshInBackground(bool withLanScan) {
    std::weak_ptr<bool> alive = _alive;
    runDetached(QStringLiteral("printer_auto_discovery.refresh"),
                [this, alive, withLanScan]() -> QCoro::Task<> {
                    if (alive.expired() || !*alive.lock()) co_return;
                    co_await refresh(withLanScan);
                });
}

QCoro::Task<> PrinterAutoDiscoveryService::refresh(bool withLanScan) {
    if (_refreshing) co_return;
    _refreshing = true;
    std::shared_ptr<bool> alive = _alive;
    try {
        std::vector<DiscoveredPrinter> found;
        if (withLanScan && _discovery->lanScanConfigured()) {
            auto pass = _discovery->discoverAll();
            found = co_await std::move(pass);
        } else {
            found = co_await _discovery->discoverNativePrinters();
        }
        if (*alive) {
            auto step = autoConfigureSinglePrinter(std::move(found));
            co_await std::move(step);
        }
    } catch (const std::exception& error) {
        // The next trigger tries again; nothing is shown to the user.
        logPassFailure(error);
    }
    if (*alive) _refreshing = false;
}

QCoro::Task<> PrinterAutoDiscoveryService::autoConfigureSinglePrinter(std::vector<DiscoveredPrinter> found) {
    const std::vector<PosPrinter> existing = co_await _printers->localPrinters();
    if (!existing.empty()) {
        _networkCandidate.reset();
        co_return;
    }
    std::vector<DiscoveredPrinter> safe;
    for (const DiscoveredPrinter& printer : found) {
        if (isSafeForAutomaticConfiguration(printer)) safe.push_back(printer);
    }
    const bool anyInstalled =
        std::any_of(safe.begin(), safe.end(), [](const auto& p) { return !p.isNetwork(); });
    QMap<QString, DiscoveredPrinter> distinct;
    for (const DiscoveredPrinter& printer : safe) {
        if (anyInstalled == printer.isNetwork()) continue;
        distinct.insert(printerConnectionIdentity(printer.connectionUri, printer.type), printer);
    }
    if (distinct.size() != 1) co_return;
    const DiscoveredPrinter candidate = distinct.first();
    if (auto* managed = dynamic_cast<ManagedPrinterService*>(_printers.get())) {
        const bool hidden = co_await managed->isPrinterHidden(candidate.connectionUri, candidate.type);
        if (hidden) co_return;
    }
    if (candidate.isNetwork()) {
        if (_declined.contains(printerConnectionIdentity(candidate.connectionUri, candidate.type))) co_return;
        // An open port 9100 says nothing about who owns the machine: ask before sending receipts there.
        const bool isNew =
            !_networkCandidate ||
            printerConnectionIdentity(_networkCandidate->connectionUri, _networkCandidate->type) !=
                printerConnectionIdentity(candidate.connectionUri, candidate.type);
        _networkCandidate = candidate;
        if (isNew) Q_EMIT networkCandidateFound();
        co_return;
    }
    co_await adopt(candidate);
}

QCoro::Task<bool> PrinterAutoDiscoveryService::adopt(DiscoveredPrinter printer) {
    PrinterSetup setup;
    setup.name = printer.name;
    setup.printerType = printer.type;
    setup.connectionUri = printer.connectionUri;
    setup.usage = QStringLiteral("customer");
    setup.language = QStringLiteral("ar");
    setup.paperSize = QStringLiteral("80mm");
    setup.paperWidthMm = 80.0;
    setup.source = QStringLiteral("auto_discovery");
    // Confirmed by a person (a network printer), the set-up is theirs and needs their permission;
    // the one printer installed on the machine is taken by the terminal itself.
    if (printer.isNetwork()) {
        co_await _printers->saveLocalPrinter(setup);
    } else {
        co_await _printers->adoptInstalledPrinter(setup);
    }
    co_return true;
}

QCoro::Task<bool> PrinterAutoDiscoveryService::confirmNetworkCandidate() {
    if (!_networkCandidate) co_return false;
    const DiscoveredPrinter candidate = *_networkCandidate;
    _networkCandidate.reset();
    const std::vector<PosPrinter> existing = co_await _printers->localPrinters();
    if (!existing.empty()) co_return false;
    std::exception_ptr failure;
    try {
        auto saving = adopt(candidate);
        co_return co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    // Refused (the employee may not set printers up) or not saved: the offer stays.
    if (!_networkCandidate) _networkCandidate = candidate;
    std::rethrow_exception(failure);
}

void PrinterAutoDiscoveryService::declineNetworkCandidate() {
    if (!_networkCandidate) return;
    _declined.insert(printerConnectionIdentity(_networkCandidate->connectionUri, _networkCandidate->type));
    _networkCandidate.reset();
}

const Provider<PrinterAutoDiscoveryService> printerAutoDiscoveryProvider{
    "printerAutoDiscovery", [](ProviderContainer& container) {
        auto service = std::make_shared<PrinterAutoDiscoveryService>(
            container.read(printerDiscoveryServiceProvider), container.read(printerServiceProvider));
        service->start();
        return service;
    }};

} // namespace tpos

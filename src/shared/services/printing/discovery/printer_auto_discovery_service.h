#pragma once

#include "core/utils/provider_container.h"
#include "shared/services/printing/discovery/printer_discovery_service.h"

#include <qcorotask.h>

#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

namespace tpos {

class PrinterService;

// Sets up the customer-receipt printer by itself while the register has no active local printer,
// but only when exactly one printer is safely recognisable as a receipt printer. A printer installed
// on this machine (USB port, thermal-printer name) is adopted directly; a printer found on the
// network only answers on port 9100, so it is offered for a person to confirm instead: receipts
// carry customers' names and phones.
class PrinterAutoDiscoveryService : public QObject {
    Q_OBJECT
public:
    struct Intervals {
        std::chrono::milliseconds hostPass{10000};
        std::chrono::milliseconds lanPass{120000};
    };

    PrinterAutoDiscoveryService(std::shared_ptr<PrinterDiscoveryService> discovery,
                                std::shared_ptr<PrinterService> printers);
    PrinterAutoDiscoveryService(std::shared_ptr<PrinterDiscoveryService> discovery,
                                std::shared_ptr<PrinterService> printers, Intervals intervals);
    ~PrinterAutoDiscoveryService() override;

    void start();
    void dispose();
    // One pass; `withLanScan` adds the network scan (only when an address source is configured).
    // A pass asked for while one runs is dropped. Never fails.
    QCoro::Task<> refresh(bool withLanScan);
    bool refreshing() const { return _refreshing; }
    bool isStarted() const { return _started; }

    // The network printer waiting for a person's confirmation, if any.
    const std::optional<DiscoveredPrinter>& networkCandidate() const { return _networkCandidate; }
    // Saves the waiting network printer as the customer printer (still only when none exists).
    QCoro::Task<bool> confirmNetworkCandidate();
    // A person said no: the waiting printer is dropped and that address is not offered again while
    // the program runs (it can still be added by hand on the printers page).
    void declineNetworkCandidate();

    static bool looksLikeThermalPrinter(const QString& name);
    static bool looksVirtual(const QString& name);
    static bool isSafeForAutomaticConfiguration(const DiscoveredPrinter& printer);

Q_SIGNALS:
    // A single network printer was found and needs a person's confirmation.
    void networkCandidateFound();

private:
    QCoro::Task<> autoConfigureSinglePrinter(std::vector<DiscoveredPrinter> found);
    QCoro::Task<bool> adopt(DiscoveredPrinter printer);
    void refreshInBackground(bool withLanScan);

    std::shared_ptr<PrinterDiscoveryService> _discovery;
    std::shared_ptr<PrinterService> _printers;
    Intervals _intervals;
    QTimer _hostTimer;
    QTimer _lanTimer;
    QMetaObject::Connection _deviceChanges;
    bool _started = false;
    bool _refreshing = false;
    std::optional<DiscoveredPrinter> _networkCandidate;
    QSet<QString> _declined; // connection identities
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

extern const Provider<PrinterAutoDiscoveryService> printerAutoDiscoveryProvider;

} // namespace tpos

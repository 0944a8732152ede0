#pragma once

#include "core/utils/provider_container.h"
#include "shared/services/network/lan_address_source.h"
#include "shared/services/network/lan_connector.h"
#include "shared/services/printing/transport/raw_printer_channel.h"

#include <qcorotask.h>

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

// One printer found by discovery: installed in Windows (reported by the host) or on the LAN.
struct DiscoveredPrinter {
    QString name;
    QString type; // "usb", "network", "bluetooth" or the host's own word, lower case
    QString connectionUri;
    QVariantMap details;

    bool isUsb() const { return type == QLatin1String("usb"); }
    bool isNetwork() const { return type == QLatin1String("network"); }
    bool isBluetooth() const { return type == QLatin1String("bluetooth"); }

    static DiscoveredPrinter fromHost(const QVariantMap& entry);
    static DiscoveredPrinter fromLan(const QString& address);
};

// What a connection test found; screens say it in their own language from `outcome` and `detail`.
enum class PrinterProbeOutcome {
    connected,
    addressInvalid,    // the address does not parse
    hostMissing,       // a tcp address without host
    connectFailed,     // detail: the connection's error
    unsupportedHere,   // no raw-printer channel on this device
    channelFailed,     // detail: the channel's message, may be empty
    schemeUnsupported, // detail: the scheme
};

struct PrinterProbeResult {
    QString message;                                  // Arabic
    std::optional<std::chrono::milliseconds> elapsed; // none when no connection was tried
    PrinterProbeOutcome outcome = PrinterProbeOutcome::addressInvalid;
    QString detail;
};

// Process-wide: one `changed` each time a host reports that its printer list changed.
class PrinterDeviceChanges : public QObject {
    Q_OBJECT
public:
    static PrinterDeviceChanges& instance();

Q_SIGNALS:
    void changed();
};

// Finds printers (the host's installed printers and port 9100 on the local networks) and tests
// one connection. The LAN scan needs an address source; without one it finds nothing.
class PrinterDiscoveryService {
public:
    static constexpr int printerPort = 9100;
    static constexpr int batchHosts = 32;
    struct Timeouts {
        std::chrono::milliseconds scanAttempt{260};
        std::chrono::milliseconds probe{3000};
    };

    PrinterDiscoveryService(std::shared_ptr<RawPrinterChannel> channel,
                            std::shared_ptr<LanAddressSource> addresses,
                            std::shared_ptr<LanConnector> connector);
    PrinterDiscoveryService(std::shared_ptr<RawPrinterChannel> channel,
                            std::shared_ptr<LanAddressSource> addresses,
                            std::shared_ptr<LanConnector> connector, Timeouts timeouts);

    // Host and LAN printers, one per connection identity (a LAN printer wins), sorted by type then name.
    QCoro::Task<std::vector<DiscoveredPrinter>> discoverAll(std::function<void(double)> onProgress = {});
    QCoro::Task<std::vector<DiscoveredPrinter>> discoverNativePrinters();
    QCoro::Task<std::vector<DiscoveredPrinter>>
    discoverNetworkPrinters(std::function<void(double)> onProgress);
    QCoro::Task<PrinterProbeResult> probe(QString connectionUri);

    // The first use installs the handler for the host's calls on the channel.
    PrinterDeviceChanges& deviceChanges();
    bool lanScanConfigured() const { return _addresses != nullptr; }

    static QString normalizeConnectionUri(const QString& connectionType, const QString& connectionText);

private:
    std::shared_ptr<RawPrinterChannel> _channel;
    std::shared_ptr<LanAddressSource> _addresses;
    std::shared_ptr<LanConnector> _connector;
    Timeouts _timeouts;
};

extern const Provider<PrinterDiscoveryService> printerDiscoveryServiceProvider;

} // namespace tpos

#include "shared/services/printing/discovery/printer_auto_discovery_service.h"

#include "core/offline/memory_offline_store.h"
#include "shared/services/printing/printers/managed_printer_service.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"
#include "shared/services/printing/transport/printer_connection_uri.h"
#include "support/app_failure.h"
#include "support/async_test.h"
#include "support/fake_raw_printer_channel.h"
#include "support/lan_test_network.h"
#include "support/permission_cases.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <qcorotimer.h>

using namespace tpos;
using namespace std::chrono_literals;

namespace {

// A host that takes its time to list printers, to overlap passes.
class SlowHost : public FakeRawPrinterChannel {
public:
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(150ms);
        co_await timer;
        auto answer = FakeRawPrinterChannel::invokeMethod(method, arguments);
        co_return co_await std::move(answer);
    }
};

class PrinterAutoDiscoveryTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryOfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<ManagedPrinterService> printers = std::make_shared<ManagedPrinterService>(store);
    // Nobody is at the terminal while it adopts an installed printer by itself; a network printer is
    // confirmed on the printers page, by an employee who may change the settings.
    std::optional<Employee> atTerminal;
    void SetUp() override {
        printers->setSetUpBy([this] { return atTerminal; });
    }
    std::shared_ptr<FakeRawPrinterChannel> channel = std::make_shared<FakeRawPrinterChannel>();
    std::shared_ptr<PortMappedLanConnector> connector = std::make_shared<PortMappedLanConnector>();

    std::shared_ptr<PrinterAutoDiscoveryService>
    serviceWith(std::shared_ptr<RawPrinterChannel> host,
                std::shared_ptr<LanAddressSource> addresses = nullptr,
                std::optional<PrinterAutoDiscoveryService::Intervals> intervals = std::nullopt) {
        auto discovery = std::make_shared<PrinterDiscoveryService>(host, addresses, connector);
        if (!intervals) return std::make_shared<PrinterAutoDiscoveryService>(discovery, printers);
        return std::make_shared<PrinterAutoDiscoveryService>(discovery, printers, *intervals);
    }
    std::vector<PosPrinter> saved() { return await(printers->localPrinters()); }
};

} // namespace

TEST(PrinterAutoDiscoverySafety, WhichPrintersAreSafeToAdopt) {
    struct Case {
        const char* why;
        QString name;
        QString type;
        QVariant port;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"thermal name on a USB port", "XPrinter POS-80", "usb", "USB001", true},
        {"lower-case usb port", "Receipt", "usb", " usb002 ", true},
        {"virtual despite POS", "POS to PDF", "usb", "USB001", false},
        {"parallel port", "Thermal 80", "usb", "LPT1:", false},
        {"network port name", "Epson TM-T20", "usb", "IP_192.168.1.9", false},
        {"no port", "Thermal", "usb", QVariant(), false},
        {"office printer", "HP LaserJet", "usb", "USB001", false},
        {"bluetooth never", "POS BT", "bluetooth", "USB001", false},
        {"unknown type", "POS", "serial", "USB001", false},
        {"network hit", "طابعة شبكة 10.0.0.9", "network", QVariant(), true},
    };
    for (const Case& c : cases) {
        DiscoveredPrinter printer{c.name, c.type, "usb://windows?name=x", {}};
        if (c.port.isValid()) printer.details.insert("port", c.port);
        EXPECT_EQ(PrinterAutoDiscoveryService::isSafeForAutomaticConfiguration(printer), c.safe) << c.why;
    }
}

TEST_F(PrinterAutoDiscoveryTest, AdoptsTheOneInstalledReceiptPrinter) {
    channel->installed = {{"POS-80 Thermal", "USB001", true},
                          {"Microsoft Print to PDF", "PORTPROMPT:", false}};
    auto service = serviceWith(channel);
    await(service->refresh(false));
    const auto all = saved();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name(), "POS-80 Thermal");
    EXPECT_EQ(all[0].connectionUri(), installedPrinterUri("POS-80 Thermal"));
    EXPECT_EQ(all[0].usage(), "customer");
    EXPECT_EQ(all[0].settings()["language"], "ar");
    EXPECT_EQ(all[0].settings()["paper_size"], "80mm");
    EXPECT_EQ(all[0].settings()["source"], "auto_discovery");
    EXPECT_EQ(ThermalReceiptRasterizer::rasterWidthForSettings(all[0].settings()), 576)
        << "as wide as an 80 mm printer's head";

    channel->installed.push_back({"Receipt 2", "USB003", false});
    await(service->refresh(false));
    EXPECT_EQ(saved().size(), 1u) << "once a printer exists nothing more is set up";
}

TEST_F(PrinterAutoDiscoveryTest, AmbiguousOrHiddenCandidatesAreLeftAlone) {
    channel->installed = {{"POS A", "USB001", false}, {"POS B", "USB002", false}};
    auto service = serviceWith(channel);
    await(service->refresh(false));
    EXPECT_TRUE(saved().empty()) << "two receipt printers: a person chooses";

    channel->installed = {{"POS A", "USB001", false}};
    atTerminal = tpos::testing::employeeWith("64", "manager", std::nullopt); // set up and removed by hand
    const PosPrinter a = [&] {
        PrinterSetup setup;
        setup.name = "POS A";
        setup.printerType = "usb";
        setup.connectionUri = installedPrinterUri("POS A");
        setup.usage = "customer";
        return await(printers->saveLocalPrinter(setup));
    }();
    await(printers->removePrinterFromDevice(a));
    atTerminal.reset();
    await(service->refresh(false));
    EXPECT_TRUE(saved().empty()) << "a printer removed by hand is not brought back";
}

TEST_F(PrinterAutoDiscoveryTest, SameIdentityCountsOnceAndInstalledBeatsNetwork) {
    struct Twice : FakeRawPrinterChannel {
        QCoro::Task<QVariant> invokeMethod(QString, QVariant) override {
            const QVariantMap details{{"port", "USB001"}};
            co_return QVariantList{QVariantMap{{"name", "POS"},
                                               {"connectionUri", "usb://windows?name=POS&deviceId=1"},
                                               {"details", details}},
                                   QVariantMap{{"name", "POS"},
                                               {"connectionUri", "usb://windows?name=POS"},
                                               {"details", details}}};
        }
    };
    auto addresses = std::make_shared<FixedLanAddressSource>(QStringList{"127.0.0.1"});
    QTcpServer lanPrinter;
    ASSERT_TRUE(lanPrinter.listen(QHostAddress("127.0.0.77"), 0));
    connector->portMap.insert(9100, lanPrinter.serverPort());
    auto service = serviceWith(std::make_shared<Twice>(), addresses);
    await(service->refresh(true));
    const auto all = saved();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].printerType(), "usb");
    EXPECT_FALSE(service->networkCandidate());
}

TEST_F(PrinterAutoDiscoveryTest, ANetworkPrinterWaitsForConfirmation) {
    auto addresses = std::make_shared<FixedLanAddressSource>(QStringList{"127.0.0.1"});
    QTcpServer lanPrinter;
    ASSERT_TRUE(lanPrinter.listen(QHostAddress("127.0.0.77"), 0));
    connector->portMap.insert(9100, lanPrinter.serverPort());
    auto service = serviceWith(channel, addresses);
    QSignalSpy found(service.get(), &PrinterAutoDiscoveryService::networkCandidateFound);

    await(service->refresh(true));
    EXPECT_TRUE(saved().empty()) << "an open port 9100 alone never receives customers' data";
    ASSERT_TRUE(service->networkCandidate());
    EXPECT_EQ(service->networkCandidate()->connectionUri, "tcp://127.0.0.77:9100");
    await(service->refresh(true));
    EXPECT_EQ(found.count(), 1) << "the same candidate is announced once";

    atTerminal = tpos::testing::employeeWith("61", "cashier", std::nullopt);
    const auto refusal = failureOf(service->confirmNetworkCandidate());
    ASSERT_TRUE(refusal) << "a seller cannot make it the receipt printer";
    EXPECT_EQ(refusal->code(), PrinterService::setupPermissionRequired);
    EXPECT_TRUE(saved().empty());
    EXPECT_TRUE(service->networkCandidate()) << "the offer stays for someone who may";

    atTerminal = tpos::testing::employeeWith("64", "manager", std::nullopt);
    EXPECT_TRUE(await(service->confirmNetworkCandidate()));
    const auto all = saved();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].connectionUri(), "tcp://127.0.0.77:9100");
    EXPECT_EQ(all[0].printerType(), "network");
    EXPECT_FALSE(await(service->confirmNetworkCandidate()));
}

TEST_F(PrinterAutoDiscoveryTest, ADeclinedNetworkPrinterIsNotOfferedAgain) {
    auto addresses = std::make_shared<FixedLanAddressSource>(QStringList{"127.0.0.1"});
    QTcpServer lanPrinter;
    ASSERT_TRUE(lanPrinter.listen(QHostAddress("127.0.0.78"), 0));
    connector->portMap.insert(9100, lanPrinter.serverPort());
    auto service = serviceWith(channel, addresses);
    QSignalSpy found(service.get(), &PrinterAutoDiscoveryService::networkCandidateFound);

    await(service->refresh(true));
    ASSERT_TRUE(service->networkCandidate());
    service->declineNetworkCandidate();
    EXPECT_FALSE(service->networkCandidate());
    await(service->refresh(true));
    EXPECT_FALSE(service->networkCandidate()) << "the same address is not asked about again";
    EXPECT_EQ(found.count(), 1);
    EXPECT_FALSE(await(service->confirmNetworkCandidate()));
    EXPECT_TRUE(saved().empty());
}

TEST_F(PrinterAutoDiscoveryTest, PassesDoNotOverlap) {
    auto host = std::make_shared<SlowHost>();
    host->installed = {{"POS", "USB001", false}};
    auto service = serviceWith(host);
    QSignalSpy changes(&PrinterDeviceChanges::instance(), &PrinterDeviceChanges::changed);
    service->start();
    ASSERT_TRUE(service->refreshing());
    host->deliverIncomingCall("printerDevicesChanged", {});
    EXPECT_EQ(changes.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return !service->refreshing(); }));
    EXPECT_EQ(host->calls.count("discoverPrinters"), 1) << "the event during the pass was dropped";
    service->dispose();
}

TEST_F(PrinterAutoDiscoveryTest, TimersRunHostPassesAndScanOnlyWithAnAddressSource) {
    channel->installed = {{"HP LaserJet", "USB001", false}}; // never adopted, so passes keep running
    PrinterAutoDiscoveryService::Intervals fast;
    fast.hostPass = 40ms;
    fast.lanPass = 90ms;
    auto quiet = serviceWith(channel, nullptr, fast);
    quiet->start();
    // Four host passes take at least three intervals; each LAN interval passes meanwhile too.
    ASSERT_TRUE(waitUntil([&] { return channel->calls.count("discoverPrinters") >= 4; }));
    quiet->dispose();
    EXPECT_TRUE(connector->attempts.empty()) << "no address source: no LAN scan";

    // A pass already under way ends; after it the stopped service has nothing left to run.
    ASSERT_TRUE(waitUntil([&] { return !quiet->refreshing(); }));
    const int before = int(channel->calls.size());
    QCoreApplication::processEvents();
    EXPECT_FALSE(quiet->isStarted());
    EXPECT_EQ(int(channel->calls.size()), before) << "disposed: no more passes";

    auto scanning =
        serviceWith(channel, std::make_shared<FixedLanAddressSource>(QStringList{"127.0.0.1"}), fast);
    scanning->start();
    ASSERT_TRUE(waitUntil([&] { return !connector->attempts.empty() && !scanning->refreshing(); }));
    scanning->dispose();
}

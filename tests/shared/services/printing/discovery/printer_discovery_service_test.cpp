#include "shared/services/printing/discovery/printer_discovery_service.h"

#include "support/async_test.h"
#include "support/fake_raw_printer_channel.h"
#include "support/lan_test_network.h"
#include "support/refused_port.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace tpos;
using namespace std::chrono_literals;

namespace {

class PrinterDiscoveryTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeRawPrinterChannel> channel = std::make_shared<FakeRawPrinterChannel>();
    std::shared_ptr<FixedLanAddressSource> addresses =
        std::make_shared<FixedLanAddressSource>(QStringList{"127.0.0.1"});
    std::shared_ptr<PortMappedLanConnector> connector = std::make_shared<PortMappedLanConnector>();
    PrinterDiscoveryService service{channel, addresses, connector};

    // A "printer" on port 9100 of a loopback address.
    std::unique_ptr<QTcpServer> printerAt(const char* address) {
        auto server = std::make_unique<QTcpServer>();
        EXPECT_TRUE(server->listen(QHostAddress(QString::fromLatin1(address)), 0));
        connector->portMap.insert(PrinterDiscoveryService::printerPort, server->serverPort());
        return server;
    }
};

} // namespace

TEST_F(PrinterDiscoveryTest, HostPrintersAreReadLeniently) {
    struct Host : FakeRawPrinterChannel {
        QCoro::Task<QVariant> invokeMethod(QString, QVariant) override {
            QVariantList list;
            list << QVariant("not a map");
            list << QVariantMap{{"name", "  "}, {"connectionUri", "usb://windows?name=A"}, {"details", "x"}};
            list << QVariantMap{{"name", "No address"}, {"type", "usb"}};
            list << QVariantMap{{"name", "BT"}, {"type", "BLUETOOTH"}, {"connectionUri", "bt://AA"}};
            co_return list;
        }
    };
    PrinterDiscoveryService hostService(std::make_shared<Host>(), nullptr, connector);
    const auto printers = await(hostService.discoverNativePrinters());
    ASSERT_EQ(printers.size(), 2u) << "entries that are no map or have no address are dropped";
    EXPECT_EQ(printers[0].name, "POS printer");
    EXPECT_EQ(printers[0].type, "usb");
    EXPECT_TRUE(printers[0].details.isEmpty());
    EXPECT_TRUE(printers[1].isBluetooth());

    channel->listingFails = true;
    EXPECT_TRUE(await(service.discoverNativePrinters()).empty()) << "a host error gives no printers";
    PrinterDiscoveryService noHost(std::make_shared<UnavailableRawPrinterChannel>(), nullptr, connector);
    EXPECT_TRUE(await(noHost.discoverNativePrinters()).empty());
}

TEST_F(PrinterDiscoveryTest, ScanFindsPort9100OnLoopbackAndMergesWithHost) {
    channel->installed = {{"Thermal POS-80", "USB001", true}};
    const auto printer = printerAt("127.0.0.42");
    std::vector<double> progress;
    const auto found = await(service.discoverAll([&progress](double p) { progress.push_back(p); }));

    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].type, "network") << "sorted by type: network before usb";
    EXPECT_EQ(found[0].name, "طابعة شبكة 127.0.0.42");
    EXPECT_EQ(found[0].connectionUri, "tcp://127.0.0.42:9100");
    EXPECT_EQ(found[0].details.value("source").toString(), "lan_scan");
    EXPECT_EQ(found[1].name, "Thermal POS-80");

    EXPECT_EQ(connector->attempts.size(), 253u);
    EXPECT_LE(connector->maxInFlight, 32);
    for (const LanTarget& target : connector->attempts) {
        EXPECT_NE(target.host, "127.0.0.1");
        EXPECT_EQ(target.port, 9100);
    }
    ASSERT_GE(progress.size(), 3u);
    EXPECT_DOUBLE_EQ(progress[0], 0.02);
    EXPECT_DOUBLE_EQ(progress[1], 0.12);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

// The host's listing and the scan find one printer once, however the host writes its address.
TEST_F(PrinterDiscoveryTest, ALanPrinterReplacesAHostPrinterOfTheSameIdentity) {
    struct Host : FakeRawPrinterChannel {
        QString uri;
        QCoro::Task<QVariant> invokeMethod(QString, QVariant) override {
            co_return QVariantList{
                QVariantMap{{"name", "Host copy"}, {"type", "network"}, {"connectionUri", uri}}};
        }
    };
    const auto printer = printerAt("127.0.0.42");
    for (const char* written : {"TCP://127.0.0.42", "tcp://127.000.000.042:9100", "tcp://[::ffff:127.0.0.42]",
                                "tcp://[::FFFF:7F00:2A]:09100"}) {
        auto host = std::make_shared<Host>();
        host->uri = QString::fromLatin1(written);
        PrinterDiscoveryService merged(host, addresses, connector);
        const auto found = await(merged.discoverAll());
        ASSERT_EQ(found.size(), 1u) << written;
        EXPECT_EQ(found[0].details.value("source").toString(), "lan_scan") << written;
    }
}

TEST_F(PrinterDiscoveryTest, NoAddressSourceMeansNoScan) {
    PrinterDiscoveryService offline(channel, nullptr, connector);
    EXPECT_FALSE(offline.lanScanConfigured());
    std::vector<double> progress;
    EXPECT_TRUE(await(offline.discoverAll([&progress](double p) { progress.push_back(p); })).empty());
    EXPECT_EQ(progress, (std::vector<double>{0.02, 0.12, 1.0}));
    EXPECT_TRUE(connector->attempts.empty());
}

TEST_F(PrinterDiscoveryTest, ProbeMessages) {
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = refusedLoopbackPort;
    channel->installed = {{"Bar", "USB001", false}};
    channel->unopenable = QStringList{};

    const PrinterProbeResult ok =
        await(service.probe(QStringLiteral(" tcp://127.0.0.1:%1 ").arg(listening.serverPort())));
    EXPECT_EQ(ok.message, "تم الاتصال بالطابعة بنجاح");
    EXPECT_TRUE(ok.elapsed);
    const PrinterProbeResult refused =
        await(service.probe(QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort)));
    EXPECT_TRUE(refused.message.startsWith("تعذر الاتصال بالطابعة: ")) << refused.message.toStdString();
    EXPECT_TRUE(refused.elapsed);

    struct Case {
        const char* why;
        QString uri;
        QString message;
        bool timed;
    };
    const std::vector<Case> cases = {
        {"no scheme", "COM3", "عنوان الاتصال غير صالح", false},
        {"blank", "  ", "عنوان الاتصال غير صالح", false},
        {"tcp without host", "tcp://:9100", "عنوان IP أو اسم المضيف غير موجود", false},
        {"installed printer", "usb://windows?name=Bar", "تم الاتصال بالطابعة بنجاح", true},
        {"host's error text", "usb://windows?name=Gone",
         "Unable to open Windows printer: The printer name is invalid.", true},
        {"unsupported scheme", "lpt://1", "نوع الاتصال lpt غير مدعوم", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const PrinterProbeResult result = await(service.probe(c.uri));
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.elapsed.has_value(), c.timed);
    }

    PrinterDiscoveryService noHost(std::make_shared<UnavailableRawPrinterChannel>(), nullptr, connector);
    const PrinterProbeResult unsupported = await(noHost.probe("usb://windows?name=Bar"));
    EXPECT_EQ(unsupported.message, "طريقة الاتصال هذه غير مدعومة على هذا الجهاز");
    EXPECT_FALSE(unsupported.elapsed);
}

TEST_F(PrinterDiscoveryTest, HostCallsRaiseDeviceChanges) {
    EXPECT_FALSE(channel->hasIncomingCallHandler());
    QSignalSpy spy(&service.deviceChanges(), &PrinterDeviceChanges::changed);
    EXPECT_TRUE(channel->hasIncomingCallHandler());
    EXPECT_FALSE(channel->deliverIncomingCall("printerDevicesChanged", {}).isValid());
    EXPECT_FALSE(channel->deliverIncomingCall("somethingElse", {}).isValid()) << "answered with no value";
    EXPECT_EQ(spy.count(), 1);
}

TEST(PrinterDiscoveryNormalization, DelegatesToTheConnectionRules) {
    EXPECT_EQ(PrinterDiscoveryService::normalizeConnectionUri("network", "192.168.1.50"),
              "tcp://192.168.1.50:9100");
}

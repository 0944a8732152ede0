#include "shared/services/payments/payment_device_discovery_service.h"

#include "support/async_test.h"
#include "support/lan_test_network.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

std::unique_ptr<QTcpServer> listenerOn(const char* address) {
    auto server = std::make_unique<QTcpServer>();
    EXPECT_TRUE(server->listen(QHostAddress(QString::fromLatin1(address)), 0)) << address;
    return server;
}

} // namespace

TEST(PaymentDeviceDiscovery, FindsOpenBridgePortsAndSkipsItself) {
    auto addresses = std::make_shared<FixedLanAddressSource>(QStringList{"127.0.0.1"});
    auto connector = std::make_shared<PortMappedLanConnector>();
    const auto secure = listenerOn("127.0.0.9");
    const auto web = listenerOn("127.0.0.10");
    const auto terminal = listenerOn("127.0.0.9");
    connector->portMap = {
        {8443, secure->serverPort()}, {8080, web->serverPort()}, {20007, terminal->serverPort()}};

    PaymentDeviceDiscoveryService service(addresses, connector);
    std::vector<double> progress;
    const auto found = await(service.discover([&progress](double p) { progress.push_back(p); }));

    ASSERT_EQ(found.size(), 3u);
    // Host text order: "127.0.0.10" sorts before "127.0.0.9".
    EXPECT_EQ(found[0].identity(), "127.0.0.10:8080");
    EXPECT_EQ(found[0].label, "جهاز دفع محتمل (خدمة شبكة)");
    EXPECT_EQ(found[1].identity(), "127.0.0.9:8443");
    EXPECT_EQ(found[1].label, "جهاز دفع محتمل (اتصال آمن)");
    EXPECT_EQ(found[2].identity(), "127.0.0.9:20007");
    EXPECT_EQ(found[2].label, "جهاز دفع محتمل");

    EXPECT_EQ(connector->attempts.size(), 253u * 5u) << "every host but our own, five ports each";
    for (const LanTarget& target : connector->attempts)
        EXPECT_NE(target.host, "127.0.0.1");
    EXPECT_LE(connector->maxInFlight, 80);
    EXPECT_GT(connector->maxInFlight, 1) << "a batch runs its attempts side by side";
    ASSERT_EQ(progress.size(), 17u) << "sixteen batches and the final value";
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST(PaymentDeviceDiscovery, OffWithoutAddresses) {
    auto connector = std::make_shared<PortMappedLanConnector>();
    for (std::shared_ptr<LanAddressSource> source :
         {std::shared_ptr<LanAddressSource>(),
          std::shared_ptr<LanAddressSource>(std::make_shared<FixedLanAddressSource>(QStringList{}))}) {
        PaymentDeviceDiscoveryService service(source, connector);
        std::vector<double> progress;
        EXPECT_TRUE(await(service.discover([&progress](double p) { progress.push_back(p); })).empty());
        EXPECT_EQ(progress, std::vector<double>{1.0});
    }
    EXPECT_TRUE(connector->attempts.empty());
}

TEST(LanScanPlan, PrivateRangesAndPrefixes) {
    struct Case {
        const char* address;
        bool isPrivate;
    };
    for (const Case& c : {Case{"10.0.0.5", true}, Case{"172.16.1.1", true}, Case{"172.31.9.9", true},
                          Case{"172.32.0.1", false}, Case{"192.168.1.20", true}, Case{"192.169.1.1", false},
                          Case{"127.0.0.1", false}, Case{"8.8.8.8", false}, Case{"10.0.0", false}}) {
        EXPECT_EQ(isPrivateIpv4(c.address), c.isPrivate) << c.address;
    }
    const LanScanPlan plan =
        LanScanPlan::from({"192.168.1.5", "192.168.1.6", "10.0.0.5", "10.0.1.5", "172.16.0.2"});
    EXPECT_EQ(plan.prefixes, (QStringList{"192.168.1", "10.0.0", "10.0.1"})) << "at most three networks";
    EXPECT_TRUE(plan.ownAddresses.contains("192.168.1.6"));
}

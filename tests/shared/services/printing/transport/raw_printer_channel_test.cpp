#include "shared/services/printing/transport/raw_printer_channel.h"

#include "core/utils/provider_container.h"
#include "support/async_test.h"
#include "support/fake_raw_printer_channel.h"

#include <gtest/gtest.h>

using namespace tpos;

namespace {
QString failureOf(QCoro::Task<>&& task) {
    try {
        await(std::move(task));
    } catch (const RawPrinterChannelError& error) {
        EXPECT_EQ(error.code(), RawPrinterChannel::operationFailed);
        return error.message();
    }
    return QStringLiteral("<no failure>");
}
} // namespace

TEST(RawPrinterChannel, PrintsOnThePrinterTheHostListed) {
    FakeRawPrinterChannel host;
    host.installed = {{QStringLiteral("Kitchen & Bar"), QStringLiteral("USB001"), false},
                      {QStringLiteral("طابعة الكاشير"), QStringLiteral("USB002"), true}};
    const QVariantList printers = await(host.discoverPrinters());
    ASSERT_EQ(printers.size(), 2);
    const QVariantMap cashier = printers[1].toMap();
    EXPECT_EQ(cashier.value("type").toString(), QStringLiteral("usb"));
    EXPECT_TRUE(cashier.value("details").toMap().value("default").toBool());

    await(host.sendEscPos(QByteArray("\x1b@receipt", 9), cashier.value("connectionUri").toString()));
    await(host.probePrinter(printers[0].toMap().value("connectionUri").toString()));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].printerName, QStringLiteral("طابعة الكاشير"));
    EXPECT_EQ(host.sent[0].bytes, QByteArray("\x1b@receipt", 9)) << "bytes pass unchanged";
}

TEST(RawPrinterChannel, FailuresCarryTheHostsCodeAndText) {
    FakeRawPrinterChannel host;
    host.installed = {{QStringLiteral("Bar"), QStringLiteral("USB001"), false}};
    EXPECT_EQ(failureOf(host.sendEscPos(QByteArray(), QStringLiteral("usb://windows?name=Bar"))),
              QStringLiteral("bytes is required."));
    EXPECT_EQ(failureOf(host.sendEscPos("x", QString())), QStringLiteral("connectionUri is required."));
    EXPECT_EQ(failureOf(host.probePrinter(QStringLiteral("usb://windows"))),
              QStringLiteral("Windows printer URI must contain the installed printer name."));
    EXPECT_EQ(failureOf(host.probePrinter(QStringLiteral("usb://windows?name=Gone"))),
              QStringLiteral("Unable to open Windows printer: The printer name is invalid."));
    EXPECT_TRUE(host.sent.empty());
}

TEST(RawPrinterChannel, WithoutTheHostEveryCallFails) {
    ProviderContainer container;
    auto channel = container.read(rawPrinterChannelProvider);
    EXPECT_NE(failureOf(channel->probePrinter(QStringLiteral("usb://windows?name=Bar"))),
              QStringLiteral("<no failure>"));
}

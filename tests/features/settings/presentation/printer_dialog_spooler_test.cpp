#include "app/host_raw_printer_channel.h"
#include "core/localization/ui_language.h"
#include "features/settings/presentation/printer_dialog.h"
#include "host_window.h"
#include "support/async_test.h"
#include "support/fake_thermal_printer.h"
#include "support/lan_test_network.h"
#include "support/private_cupsd.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace tpos;
using tpos::test::FakeThermalPrinter;
using tpos::test::PrivateCupsd;

namespace {
// The module's channel to the host, keeping the names of the calls it passes on.
class CallNamesChannel : public RawPrinterChannel {
public:
    explicit CallNamesChannel(std::shared_ptr<RawPrinterChannel> inner) : _inner(std::move(inner)) {}
    QStringList calls;
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override {
        calls << method;
        co_return co_await _inner->invokeMethod(method, arguments);
    }

private:
    std::shared_ptr<RawPrinterChannel> _inner;
};
} // namespace

// The printer dialog on the system spooler (a private cupsd): the installed printers it offers are the
// spooler's queues, and a printer name that is not on that list never reaches the spooler.
TEST(SpoolerPrinterDialog, InstalledPrintersComeOnlyFromTheSpoolersList) {
    FakeThermalPrinter sink;
    PrivateCupsd cupsd({{QStringLiteral("Receipt"), QStringLiteral("socket://127.0.0.1:%1").arg(sink.port()), true}});
    ASSERT_TRUE(cupsd.startError().isEmpty()) << cupsd.startError().toStdString();
    HostWindow window;
    auto channel = std::make_shared<CallNamesChannel>(std::make_shared<HostRawPrinterChannel>(&window.messenger()));
    auto discovery = std::make_shared<PrinterDiscoveryService>(channel, nullptr, std::make_shared<PortMappedLanConnector>());
    QWidget page;
    UiLanguage::apply(&page, QStringLiteral("en"));
    page.resize(1280, 720);
    page.show();

    PrinterDialog::Input input;
    input.discovery = discovery;
    input.existing = PosPrinter(QStringLiteral("usb-1"), QStringLiteral("Old"), QStringLiteral("usb"),
                                QStringLiteral("usb://windows?name=Receipt%20Old"), Json::object(), true);
    auto* dialog = new PrinterDialog(input, &page);
    dialog->open();
    ASSERT_TRUE(waitUntil([&] { return dialog->installedPrintersLoaded(); }, 60000));
    ASSERT_EQ(dialog->installedField()->count(), 1);
    EXPECT_EQ(dialog->installedField()->itemText(0), "Receipt");
    EXPECT_EQ(dialog->installedField()->currentIndex(), -1);

    // A saved name the spooler does not list is refused before any call.
    channel->calls.clear();
    await(dialog->testConnection());
    EXPECT_FALSE(dialog->validate());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("PrinterConnectionError"))->text(),
              "Choose a printer from the list of printers installed on this computer");
    EXPECT_TRUE(channel->calls.isEmpty()) << channel->calls.join(',').toStdString();

    // The listed queue is reached as the spooler named it.
    dialog->installedField()->setCurrentIndex(0);
    dialog->nameField()->setText(QStringLiteral("Receipt"));
    await(dialog->testConnection());
    EXPECT_EQ(channel->calls, QStringList{QStringLiteral("probePrinter")});
    EXPECT_EQ(dialog->testMessage(), QStringLiteral("تم الاتصال بالطابعة بنجاح"));
    EXPECT_EQ(dialog->currentDraft().connection, "usb://windows?name=Receipt");
    delete dialog;
}

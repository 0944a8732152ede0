#include "features/settings/presentation/printer_dialog.h"

#include "app/host_raw_printer_channel.h"
#include "features/settings/presentation/settings_texts.h"
#include "host_window.h"
#include "shared/services/printing/transport/printer_connection_uri.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"
#include "support/fake_raw_printer_channel.h"
#include "support/fake_thermal_printer.h"
#include "support/lan_test_network.h"
#include "support/private_cupsd.h"
#include "support/root_view_support.h"
#include "support/wheel_turn.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace tpos;
using tpos::test::FakeThermalPrinter;
using tpos::test::PrivateCupsd;

namespace {

PosCategory kitchenCategory(const char* id, const char* name) {
    PosCategory category;
    category.id = QString::fromLatin1(id);
    category.name = QString::fromLatin1(name);
    return category;
}

PosPrinter savedPrinter(const char* type, const char* uri, Json settings) {
    return PosPrinter(QStringLiteral("saved-1"), QStringLiteral("Bar"), QString::fromLatin1(type),
                      QString::fromLatin1(uri), std::move(settings), true);
}

// The dialog over a page of its own, in English unless told.
class PrinterDialogUi : public ::testing::Test {
protected:
    QWidget window;
    std::shared_ptr<FakeRawPrinterChannel> host = std::make_shared<FakeRawPrinterChannel>();
    std::shared_ptr<PrinterDiscoveryService> discovery =
        std::make_shared<PrinterDiscoveryService>(host, nullptr, std::make_shared<PortMappedLanConnector>());

    void SetUp() override {
        WidgetLanguage::apply(&window, QStringLiteral("en"));
        window.resize(1280, 720);
        window.show();
    }
    PrinterDialog* open(std::optional<PosPrinter> existing = std::nullopt,
                        std::optional<DiscoveredPrinter> discovered = std::nullopt) {
        PrinterDialog::Input input;
        input.categories = {kitchenCategory("7", "Grill"), kitchenCategory("8", "Drinks")};
        input.existing = std::move(existing);
        input.discovered = std::move(discovered);
        input.discovery = discovery;
        auto* dialog = new PrinterDialog(std::move(input), &window);
        dialog->open();
        return dialog;
    }
    // A new printer named "Front" with `connection` typed as its address.
    PrinterDialog* openTyped(const QString& connection) {
        PrinterDialog* dialog = open();
        dialog->nameField()->setText(QStringLiteral("Front"));
        dialog->connectionField()->setText(connection);
        return dialog;
    }
    static QString shownError(PrinterDialog* dialog, const char* name) {
        auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
        return label && !label->isHidden() ? label->text() : QString();
    }
};

} // namespace

TEST_F(PrinterDialogUi, ANewPrinterStartsFromTheDefaults) {
    PrinterDialog* dialog = open();
    const PrinterFormat::PrinterDraft draft = dialog->currentDraft();
    EXPECT_EQ(draft.type, "network");
    EXPECT_EQ(draft.usage, "customer");
    EXPECT_EQ(dialog->widthField()->text(), "80");
    EXPECT_EQ(draft.language, "ar");
    EXPECT_DOUBLE_EQ(draft.fontScale, 1.5);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("PrinterFontValue"))->text(), "150%");
    EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("PrinterCategoryChip"))->isVisible())
        << "a customer printer has no kitchen categories";

    EXPECT_FALSE(dialog->validate());
    EXPECT_EQ(shownError(dialog, "PrinterNameError"), "Printer name is required");
    EXPECT_EQ(shownError(dialog, "PrinterConnectionError"), "Connection details are required");

    // A refusal goes as its field is mended, before the next save.
    QTest::keyClicks(dialog->nameField(), QStringLiteral("  Bar  "));
    EXPECT_EQ(shownError(dialog, "PrinterNameError"), "");
    QTest::keyClicks(dialog->connectionField(), QStringLiteral("192.168.1.60"));
    EXPECT_EQ(shownError(dialog, "PrinterConnectionError"), "") << "an address was typed";
    dialog->widthField()->setText(QStringLiteral("72,2"));
    dialog->save();
    ASSERT_TRUE(dialog->result());
    EXPECT_EQ(dialog->result()->name, "Bar");
    EXPECT_DOUBLE_EQ(dialog->result()->paperWidth, 72.2);
    EXPECT_EQ(dialog->result()->paperSize(), "72.2mm");
    EXPECT_EQ(
        PrinterDiscoveryService::normalizeConnectionUri(dialog->result()->type, dialog->result()->connection),
        "tcp://192.168.1.60:9100");
}

TEST_F(PrinterDialogUi, WidthsOutsideTheRangeAreRefused) {
    PrinterDialog* dialog = open();
    dialog->nameField()->setText(QStringLiteral("Bar"));
    dialog->connectionField()->setText(QStringLiteral("127.0.0.1:9100"));
    const struct {
        const char* width;
        const char* error;
    } cases[] = {{"104", ""},
                 {"48", ""},
                 {"104.5", "Width must be between 48 and 104 mm"},
                 {"47", "Width must be between 48 and 104 mm"},
                 {"", "Enter a valid width"}};
    for (const auto& c : cases) {
        dialog->widthField()->setText(QString::fromLatin1(c.width));
        EXPECT_EQ(dialog->validate(), QString::fromLatin1(c.error).isEmpty()) << c.width;
        EXPECT_EQ(shownError(dialog, "PrinterWidthError"), QString::fromLatin1(c.error)) << c.width;
    }
    dialog->widthField()->clear();
    QTest::keyClicks(dialog->widthField(), QStringLiteral("7a2,5"));
    EXPECT_EQ(dialog->widthField()->text(), "72,5") << "only digits, points and commas can be typed";
}

TEST_F(PrinterDialogUi, ASavedPrinterOpensWithItsSettings) {
    PrinterDialog* dialog = open(savedPrinter("network", "tcp://10.0.0.9:9100",
                                              Json::object({{"usage", "kitchen"},
                                                            {"category_ids", Json::array({"8"})},
                                                            {"font_scale", 1.15},
                                                            {"language", "EN"},
                                                            {"paper_size", "58mm"}})));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("AppDialogTitle"))->text(), "Edit printer");
    const PrinterFormat::PrinterDraft draft = dialog->currentDraft();
    EXPECT_EQ(draft.usage, "kitchen");
    EXPECT_EQ(draft.categoryIds, QStringList{"8"});
    EXPECT_EQ(draft.language, "en");
    EXPECT_DOUBLE_EQ(draft.fontScale, 1.5) << "the old 1.15 opens at 150 %";
    EXPECT_EQ(dialog->widthField()->text(), "58");
    EXPECT_EQ(draft.connection, "tcp://10.0.0.9:9100");

    // Switching to customer receipts and back leaves no category selected.
    dialog->usageField()->setCurrentIndex(dialog->usageField()->findData(QStringLiteral("customer")));
    Q_EMIT dialog->usageField()->activated(dialog->usageField()->currentIndex());
    dialog->usageField()->setCurrentIndex(dialog->usageField()->findData(QStringLiteral("kitchen")));
    Q_EMIT dialog->usageField()->activated(dialog->usageField()->currentIndex());
    EXPECT_TRUE(dialog->currentDraft().categoryIds.isEmpty());
    for (QPushButton* chip : dialog->categoryChips())
        EXPECT_FALSE(chip->isChecked());
    dialog->categoryChips()[1]->click();
    dialog->categoryChips()[0]->click();
    EXPECT_EQ(dialog->currentDraft().categoryIds, (QStringList{"8", "7"})) << "in the order chosen";
}

// The one language field shows the receipts' language; a printer whose kitchen tickets print in
// another (its receipt language switched on the selling header) says so under it, in either language.
TEST_F(PrinterDialogUi, TheKitchenTicketsLanguageIsNamedWhenItIsNotTheFields) {
    const struct {
        const char* settings;
        const char* language;
        const char* note; // none: no note
    } cases[] = {
        {R"({"usage":"both","language":"en","kitchen_language":"ar"})", "en",
         "Kitchen tickets print in Arabic now. Saving gives them the language chosen here."},
        {R"({"usage":"both","language":"en","kitchen_language":"ar"})", "ar",
         "تُطبع طلبات المطبخ الآن بلغة: عربي. الحفظ يجعلها باللغة المختارة هنا."},
        {R"({"usage":"both","language":"en"})", "en",
         "Kitchen tickets print in Arabic now. Saving gives them the language chosen here."},
        {R"({"usage":"both","language":"en","kitchen_language":"en"})", "en", nullptr},
        {R"({"usage":"customer","language":"en"})", "en", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.settings) + " " + c.language);
        WidgetLanguage::apply(&window, QString::fromLatin1(c.language));
        PrinterDialog* dialog = open(savedPrinter("network", "tcp://10.0.0.9:9100", Json::parse(c.settings)));
        EXPECT_EQ(dialog->currentDraft().language, "en");
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("PrinterKitchenLanguageNote"));
        if (c.note) {
            ASSERT_NE(note, nullptr);
            EXPECT_EQ(note->text(), QString::fromUtf8(c.note));
        } else {
            EXPECT_EQ(note, nullptr);
        }
        delete dialog;
    }
}

TEST_F(PrinterDialogUi, ABluetoothPrinterOpensAsNetworkAndMustGetANewAddress) {
    DiscoveredPrinter found;
    found.name = QStringLiteral("Handheld");
    found.type = QStringLiteral("bluetooth");
    found.connectionUri = QStringLiteral("bluetooth://AA:BB:CC:DD:EE:FF");
    PrinterDialog* dialog = open(std::nullopt, found);
    EXPECT_EQ(dialog->currentDraft().type, "network");
    EXPECT_EQ(dialog->connectionField()->text(), "bluetooth://AA:BB:CC:DD:EE:FF");
    EXPECT_FALSE(dialog->validate());
    EXPECT_FALSE(shownError(dialog, "PrinterConnectionError").isEmpty()) << "no TCP address";
    dialog->connectionField()->setText(QStringLiteral("printer.local:9101"));
    dialog->nameField()->setText(QStringLiteral("Handheld"));
    EXPECT_TRUE(dialog->validate()) << "a network address replaces it";
}

TEST_F(PrinterDialogUi, TheConnectionTestSpeaksOfTheRealPrinterAndAKindChangeClearsIt) {
    FakeThermalPrinter printer;
    PrinterDialog* dialog = openTyped(QStringLiteral("127.0.0.1:%1").arg(printer.port()));
    await(dialog->testConnection());
    EXPECT_EQ(dialog->testMessage(), "Connected to the printer successfully");
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("PrinterTestMessage"))->isVisible());
    EXPECT_FALSE(dialog->result()) << "a test stores nothing";

    printer.refuse();
    await(dialog->testConnection());
    EXPECT_TRUE(dialog->testMessage()->startsWith(QStringLiteral("Unable to connect to the printer: ")))
        << dialog->testMessage()->toStdString();

    dialog->kindField()->setCurrentIndex(1);
    Q_EMIT dialog->kindField()->activated(1);
    EXPECT_FALSE(dialog->testMessage());
    EXPECT_TRUE(dialog->connectionField()->text().isEmpty());
    EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("PrinterTestMessage"))->isVisible());
}

// A port typed with the address is the printer's port, read as the payment-devices page reads it:
// Arabic digits and dots and an IPv6 literal in its brackets are taken; digits of another script and
// a port out of range are refused with the page's words.
TEST_F(PrinterDialogUi, APortTypedWithTheAddressIsThePrintersPort) {
    const struct {
        const char* typed;
        const char* stored;
        const char* error;
    } cases[] = {
        {"١٢٧٫٠٫٠٫١:٩١٠١", "tcp://127.0.0.1:9101", ""},
        {"[::1]:9101", "tcp://[::1]:9101", ""},
        {"127.0.0.1:９１０１", "", "Enter a valid IP address for the printer"},
        {"127.0.0.1:70000", "", "The printer port is not valid"},
    };
    for (const auto& c : cases) {
        PrinterDialog* dialog = openTyped(QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog->validate(), *c.error == '\0') << c.typed;
        EXPECT_EQ(shownError(dialog, "PrinterConnectionError"), QString::fromUtf8(c.error)) << c.typed;
        if (*c.stored) {
            const PrinterFormat::PrinterDraft draft = dialog->currentDraft();
            EXPECT_EQ(PrinterDiscoveryService::normalizeConnectionUri(draft.type, draft.connection),
                      QString::fromLatin1(c.stored))
                << c.typed;
        }
        dialog->reject();
    }
}

// Square brackets hold an IPv6 address only: what else stands in them is refused with the reason in
// the dialog's language, and the connection test reaches no machine (the system would read
// "[0177.0.0.1]" without its brackets as 127.0.0.1, where a printer listens here). An IPv6 address is
// stored in its one written form.
TEST_F(PrinterDialogUi, BracketsHoldAnIpv6AddressOnly) {
    FakeThermalPrinter listening;
    const QString port = QString::number(listening.port());
    const struct {
        const char* language;
        QString typed;
        QString error;
    } cases[] = {
        {"en", "[0177.0.0.1]:" + port,
         "Square brackets hold an IPv6 address only, such as [fe80::1]: write an IPv4 address or a host name "
         "without them"},
        {"ar", "[192.168.001.020]:" + port,
         "الأقواس المربعة لعنوان IPv6 فقط، مثل [fe80::1]: اكتب عنوان IPv4 أو اسم المضيف بدونها"},
        {"en", "[١٢٧٫٠٫٠٫١]",
         "Square brackets hold an IPv6 address only, such as [fe80::1]: write an IPv4 address or a host name "
         "without them"},
        {"en", "[fe80:::1]:" + port,
         "An IPv6 address is up to eight groups of hexadecimal digits separated by colons, such as fe80::1"},
    };
    for (const auto& c : cases) {
        WidgetLanguage::apply(&window, QString::fromLatin1(c.language));
        PrinterDialog* dialog = openTyped(c.typed);
        EXPECT_FALSE(dialog->validate()) << c.typed.toStdString();
        EXPECT_EQ(shownError(dialog, "PrinterConnectionError"), c.error) << c.typed.toStdString();
        await(dialog->testConnection());
        dialog->reject();
    }
    EXPECT_EQ(listening.connectionCount(), 0) << "no test reached the machine the system would pick";

    WidgetLanguage::apply(&window, QStringLiteral("en"));
    PrinterDialog* dialog = openTyped(QStringLiteral("[FE80:0:0::1]:9101"));
    EXPECT_TRUE(dialog->validate());
    const PrinterFormat::PrinterDraft draft = dialog->currentDraft();
    EXPECT_EQ(PrinterDiscoveryService::normalizeConnectionUri(draft.type, draft.connection),
              "tcp://[fe80::1]:9101");
    dialog->reject();
}

// A user name, a password or a query typed with the printer's address is refused under the field
// with the part named in the dialog's language, never what it held: the dialog neither saves the
// address without it nor tests it (a printer listens at the address that would be left).
TEST_F(PrinterDialogUi, AUserPartOrQueryTypedWithTheAddressIsRefusedNamingThePart) {
    FakeThermalPrinter listening;
    const QString port = QString::number(listening.port());
    const struct {
        const char* language;
        QString typed;
        QString error;
    } cases[] = {
        {"en", "kh4lid:s3cr3t@127.0.0.1:" + port,
         "The address holds a user name or password (…@): a printer's address takes none"},
        {"ar", "tcp://kh4lid@127.0.0.1:" + port,
         "العنوان فيه اسم مستخدم أو كلمة مرور (…@): عنوان الطابعة لا يأخذ أيًّا منهما"},
        {"en", "127.0.0.1:" + port + "?token=s3cr3t",
         "The address holds a query (?…): a printer's address takes none"},
        {"ar", "127.0.0.1:" + port + "/?s3cr3t", "العنوان فيه استعلام (?…): عنوان الطابعة لا يأخذ استعلامًا"},
    };
    const auto plain = [](QString text) { return text.remove(QChar(0x2066)).remove(QChar(0x2069)); };
    for (const auto& c : cases) {
        WidgetLanguage::apply(&window, QString::fromLatin1(c.language));
        PrinterDialog* dialog = openTyped(c.typed);
        dialog->save();
        EXPECT_FALSE(dialog->result()) << c.typed.toStdString() << ": saved without the part";
        const QString shown = shownError(dialog, "PrinterConnectionError");
        EXPECT_EQ(plain(shown), c.error) << c.typed.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("s3cr3t")) || shown.contains(QStringLiteral("kh4lid")));
        await(dialog->testConnection());
        EXPECT_FALSE(dialog->testMessage()) << c.typed.toStdString() << ": tested without the part";
        dialog->reject();
    }
    EXPECT_EQ(listening.connectionCount(), 0) << "no test reached the address left without the part";
}

// What the connection check and the connection test say is in the dialog's language, at the start
// edge of its reading direction.
TEST_F(PrinterDialogUi, ConnectionMessagesSpeakTheDialogsLanguage) {
    const struct {
        const char* language;
        const char* connection;
        QString message;
    } cases[] = {
        {"en", "", QStringLiteral("Connection details are required")},
        {"en", "tcp://:9100", QStringLiteral("Enter a valid IP address for the printer")},
        {"en", "http://10.0.0.9", QStringLiteral("Network thermal printers use a direct TCP connection")},
        {"en", "10.0.0.9:70000", QStringLiteral("The printer port is not valid")},
        {"ar", "", QStringLiteral("بيانات الاتصال مطلوبة")},
        {"ar", "tcp://:9100", QStringLiteral("أدخل عنوان IP صحيحاً للطابعة")},
        {"ar", "http://10.0.0.9", QStringLiteral("طابعات الشبكة الحرارية تستخدم اتصال TCP مباشر")},
        {"ar", "10.0.0.9:70000", QStringLiteral("منفذ الطابعة غير صالح")},
    };
    for (const auto& c : cases) {
        WidgetLanguage::apply(&window, QString::fromLatin1(c.language));
        PrinterDialog* dialog = openTyped(QString::fromLatin1(c.connection));
        EXPECT_FALSE(dialog->validate());
        EXPECT_EQ(shownError(dialog, "PrinterConnectionError"), c.message)
            << c.language << " " << c.connection;
        dialog->reject();
    }
    for (const char* language : {"en", "ar"}) {
        const bool arabic = QString::fromLatin1(language) == QLatin1String("ar");
        FakeThermalPrinter printer;
        WidgetLanguage::apply(&window, QString::fromLatin1(language));
        PrinterDialog* dialog = openTyped(QStringLiteral("127.0.0.1:%1").arg(printer.port()));
        await(dialog->testConnection());
        EXPECT_EQ(dialog->testMessage(), arabic ? QStringLiteral("تم الاتصال بالطابعة بنجاح")
                                                : QStringLiteral("Connected to the printer successfully"));
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("PrinterTestMessage"));
        EXPECT_EQ(label->alignment() & (Qt::AlignLeft | Qt::AlignRight),
                  arabic ? Qt::AlignRight : Qt::AlignLeft);
        printer.refuse();
        await(dialog->testConnection());
        const QString refused = arabic ? QStringLiteral("تعذر الاتصال بالطابعة: ")
                                       : QStringLiteral("Unable to connect to the printer: ");
        ASSERT_TRUE(dialog->testMessage());
        EXPECT_TRUE(dialog->testMessage()->startsWith(refused + QChar(0x2068)))
            << dialog->testMessage()->toStdString();
        EXPECT_TRUE(dialog->testMessage()->endsWith(QChar(0x2069)));
        dialog->reject();
    }
}

TEST_F(PrinterDialogUi, AnInstalledPrinterIsChosenFromTheSpoolersListOnly) {
    host->installed = {{QStringLiteral("Receipt"), QStringLiteral("USB001"), true}};
    PrinterDialog* dialog = open(savedPrinter("usb", "usb://windows?name=Gone%20Printer", Json::object()));
    ASSERT_TRUE(waitUntil([&] { return dialog->installedPrintersLoaded(); }));
    ASSERT_EQ(dialog->installedField()->count(), 1);
    EXPECT_EQ(dialog->installedField()->currentIndex(), -1) << "the saved name is not on the list";
    EXPECT_FALSE(dialog->validate());
    EXPECT_EQ(shownError(dialog, "PrinterConnectionError"),
              "Choose a printer from the list of printers installed on this computer");
    await(dialog->testConnection());
    EXPECT_FALSE(host->calls.contains(QStringLiteral("probePrinter")))
        << "an unlisted name never reaches the spooler";

    dialog->installedField()->setCurrentIndex(0);
    EXPECT_TRUE(dialog->validate());
    EXPECT_EQ(dialog->currentDraft().connection, dialog->installedPrinters()[0].connectionUri);
    await(dialog->testConnection());
    EXPECT_TRUE(host->calls.contains(QStringLiteral("probePrinter")));
}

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
    PrivateCupsd cupsd(
        {{QStringLiteral("Receipt"), QStringLiteral("socket://127.0.0.1:%1").arg(sink.port()), true}});
    ASSERT_TRUE(cupsd.startError().isEmpty()) << cupsd.startError().toStdString();
    HostWindow window;
    auto channel =
        std::make_shared<CallNamesChannel>(std::make_shared<HostRawPrinterChannel>(&window.messenger()));
    auto discovery = std::make_shared<PrinterDiscoveryService>(channel, nullptr,
                                                               std::make_shared<PortMappedLanConnector>());
    QWidget page;
    WidgetLanguage::apply(&page, QStringLiteral("en"));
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
    EXPECT_EQ(dialog->testMessage(), "Connected to the printer successfully");
    EXPECT_EQ(dialog->currentDraft().connection, "usb://windows?name=Receipt");
    delete dialog;
}

// A kitchen printer's category names read on their chips, picked or not: some of the chip's
// inside stands out from its fill (the name once took the filled buttons' white on the white chip).
TEST_F(PrinterDialogUi, KitchenCategoryNamesReadOnTheirChips) {
    const ScopedAppTheme theme;
    PrinterDialog* dialog =
        open(savedPrinter("network", "tcp://127.0.0.1:9100",
                          Json::object({{"usage", "kitchen"}, {"category_ids", Json::array({"8"})}})));
    ASSERT_TRUE(waitUntil(
        [&] { return dialog->categoryChips().size() == 2 && dialog->categoryChips()[0]->isVisible(); }));
    for (QPushButton* chip : dialog->categoryChips()) {
        const QImage picture = chip->grab().toImage();
        const int fill = qGray(picture.pixel(8, picture.height() / 2));
        int contrast = 0; // inside the frame and its rounded ends
        for (int x = 16; x < picture.width() - 16; ++x)
            for (int y = 3; y < picture.height() - 3; ++y)
                contrast = std::max(contrast, std::abs(qGray(picture.pixel(x, y)) - fill));
        EXPECT_GT(contrast, 80) << chip->text().toStdString()
                                << (chip->isChecked() ? " (picked)" : " (not picked)");
    }
}

// On a low window the form scrolls: its scroll bar stands at the end edge of the language (left in
// Arabic) and every field's frame keeps a gap to it, so the bar never reads as part of a field.
TEST_F(PrinterDialogUi, TheFieldsKeepClearOfTheScrollBar) {
    window.resize(1024, 600);
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        const bool arabic = QString::fromLatin1(language) == QLatin1String("ar");
        WidgetLanguage::apply(&window, QString::fromLatin1(language));
        PrinterDialog* dialog = open(savedPrinter("network", "tcp://10.0.0.9:9100",
                                                  Json::parse(R"({"usage":"both","language":"en"})")));
        auto* scroll = dialog->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        QScrollBar* bar = scroll->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->maximum() > 0; }))
            << "the form is taller than a 600-high window";
        const QRect barRect(bar->mapTo(&window, QPoint(0, 0)), bar->size());
        EXPECT_EQ(barRect.center().x() < scroll->mapTo(&window, scroll->rect().center()).x(), arabic)
            << "at the end edge";
        QList<QWidget*> fields;
        for (QWidget* field : scroll->widget()->findChildren<QWidget*>())
            if ((qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) ||
                 qobject_cast<QSlider*>(field)) &&
                field->isVisible())
                fields << field;
        ASSERT_GE(fields.size(), 4);
        for (QWidget* field : fields) {
            SCOPED_TRACE(field->objectName().toStdString());
            const QRect frame(field->mapTo(&window, QPoint(0, 0)), field->size());
            const int gap = arabic ? frame.left() - barRect.right() - 1 : barRect.left() - frame.right() - 1;
            EXPECT_GE(gap, 6) << "a gap between the field and the scroll bar";
        }
        delete dialog;
    }
}

// On a low window the wheel turned over the kind, the usage or the font size scrolls the form and
// changes none of them.
TEST_F(PrinterDialogUi, TheWheelOverAChoiceScrollsTheFormAndChangesNothing) {
    window.resize(1024, 600);
    PrinterDialog* dialog = open(
        savedPrinter("network", "tcp://10.0.0.9:9100", Json::parse(R"({"usage":"both","language":"en"})")));
    auto* scroll = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->maximum() > 0; }));
    for (const char* name : {"PrinterKindField", "PrinterUsageField", "PrinterFontField"}) {
        SCOPED_TRACE(name);
        auto* control = dialog->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr);
        scroll->ensureWidgetVisible(control);
        settleUi();
        const auto valueOf = [control] {
            if (auto* box = qobject_cast<QComboBox*>(control)) return box->currentIndex();
            return qobject_cast<QSlider*>(control)->value();
        };
        const int value = valueOf();
        const int scrolled = bar->value();
        const bool down = scrolled < bar->maximum();
        tpos::testing::turnWheelOver(control, down);
        settleUi();
        EXPECT_EQ(valueOf(), value) << "the value stays";
        EXPECT_EQ(bar->value() > scrolled, down) << "the form scrolls";
        EXPECT_NE(bar->value(), scrolled);
    }
    delete dialog;
}

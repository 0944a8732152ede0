#include "features/payments/presentation/payment_devices_page.h"

#include "shared/ui/widgets/app_badge.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "support/back_office_page_fixture.h"
#include "support/bidi_layout.h"
#include "support/fake_payment_bridge.h"
#include "support/in_view.h"
#include "support/lan_test_network.h"
#include "support/wheel_turn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSslSocket>
#include <QTcpServer>

using namespace tpos;

// The payment devices page against the fake payment bridge on 127.0.0.1 and a LAN scan over an
// injected loopback address source.
class PaymentDevicesUi : public BackOfficePageFixture {
protected:
    void SetUp() override {
        BackOfficePageFixture::SetUp();
        QString error;
        certificates = TestCertificates::make(&error);
    }
    PaymentDevicesPage* devicesPage() { return pageShown<PaymentDevicesPage>(); }
    PaymentDeviceDialog* dialog() {
        return qobject_cast<PaymentDeviceDialog*>(dialogNamed("PaymentDeviceDialog"));
    }
    PaymentDeviceDialog* openAddDialog() {
        const bool ready = waitUntil([&] {
            return devicesPage()->loadState() == PaymentDevicesPage::LoadState::loaded &&
                   shown<QAbstractButton>(QStringLiteral("PaymentDevicesAdd")) != nullptr;
        });
        EXPECT_TRUE(ready);
        if (!ready) return nullptr;
        shown<QAbstractButton>(QStringLiteral("PaymentDevicesAdd"))->click();
        waitUntil([&] { return dialog() != nullptr; });
        return dialog();
    }
    // The page opened in `language` by the manager, with the dialog of a new device on it.
    PaymentDeviceDialog* openAddDialogIn(const char* language) {
        open(QStringLiteral("/settings/payment-devices"), manager, language);
        return devicesPage() ? openAddDialog() : nullptr;
    }
    // The add dialog in `language` on a window only 600 px high (its form scrolls), filled in for a
    // plain-HTTP bridge named `name`; none when it did not open or the window never stood still.
    PaymentDeviceDialog* openHttpDialogOnALowWindow(const char* language, const QString& name) {
        PaymentDeviceDialog* d = openAddDialogIn(language);
        if (!d) return nullptr;
        terminal->window.resize(1280, 600);
        if (!waitForAStillFrame(&terminal->window)) return nullptr;
        fill(d, name, true, false);
        d->protocolField()->setCurrentIndex(d->protocolField()->findData(QStringLiteral("http")));
        return d;
    }
    // Fills the dialog for the bridge; the scheme is left as the dialog chose it.
    void fill(PaymentDeviceDialog* d, const QString& name, bool knet, bool card, const QString& token = {}) {
        d->nameField()->setText(name);
        d->hostField()->setText(QStringLiteral("127.0.0.1"));
        d->portField()->setText(QString::number(bridge.port()));
        d->tokenField()->setText(token);
        d->knetBox()->setChecked(knet);
        d->cardBox()->setChecked(card);
    }
    // The device the page lists under this name, once a save has stored it.
    std::optional<PosPaymentDevice> storedNamed(const QString& name) {
        PaymentDevicesPage* page = devicesPage();
        if (!page) return std::nullopt;
        for (const PosPaymentDevice& device : page->storedDevices())
            if (device.name == name) return device;
        return std::nullopt;
    }
    QWidget* cardNamed(const QString& name) const {
        for (QWidget* card : terminal->root->findChildren<QWidget*>(QStringLiteral("PaymentDeviceCard"))) {
            auto* label = card->findChild<QLabel*>(QStringLiteral("PaymentDeviceName"));
            if (card->isVisible() && label && label->text() == name) return card;
        }
        return nullptr;
    }
    QStringList chipsOf(QWidget* card) const {
        QStringList labels;
        for (AppBadge* badge : card->findChildren<AppBadge*>())
            labels << badge->label();
        return labels;
    }

    FakePaymentBridge bridge;
    TestCertificates certificates;
};

// A device typed in starts on HTTPS; it is tested and saved with its own certificate authority,
// and KNET moves to the device saved last.
TEST_F(PaymentDevicesUi, AnHttpsDeviceWithItsOwnAuthorityIsTestedSavedAndTakesItsMethod) {
    if (!QSslSocket::supportsSsl() || certificates.authorityPem.isEmpty()) GTEST_SKIP() << "no TLS here";
    bridge.useTls(certificates.server, certificates.serverKey);
    open(QStringLiteral("/settings/payment-devices"), manager, "en");
    ASSERT_NE(devicesPage(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("PaymentDevicesEmpty")) != nullptr; }));

    PaymentDeviceDialog* d = openAddDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->protocolField()->currentData().toString(), "https") << "a new device starts on HTTPS";
    EXPECT_EQ(d->portField()->text(), "443");
    d->testButton()->click();
    EXPECT_EQ(d->nameError(), "Device name is required");
    EXPECT_TRUE(bridge.requests.empty());

    fill(d, QStringLiteral("Front KNET"), true, false, QStringLiteral("secret"));
    d->portField()->setText(QStringLiteral("65536"));
    d->testButton()->click();
    EXPECT_EQ(d->portError(), "Enter a valid port");
    d->portField()->setText(QString::number(bridge.port()));
    d->authorityField()->setPlainText(QString::fromLatin1(certificates.authorityPem));
    d->testButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !d->testMessage().isEmpty(); }));
    EXPECT_EQ(d->testMessage(), QStringLiteral("Connected to the payment bridge successfully"));
    EXPECT_EQ(bridge.requests.back().headers.value("authorization"), "Bearer secret");
    d->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cardNamed("Front KNET") != nullptr; }));
    EXPECT_TRUE(chipsOf(cardNamed("Front KNET")).contains("KNET"));
    EXPECT_TRUE(chipsOf(cardNamed("Front KNET")).contains("Own certificate authority"));

    // A second device takes KNET: the first keeps no method.
    d = openAddDialog();
    fill(d, QStringLiteral("Back KNET"), true, true);
    d->authorityField()->setPlainText(QString::fromLatin1(certificates.authorityPem));
    d->hostField()->setText(QStringLiteral("127.0.0.2"));
    d->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cardNamed("Back KNET") != nullptr; }));
    EXPECT_TRUE(chipsOf(cardNamed("Front KNET")).contains("No payment method linked"));
    EXPECT_TRUE(chipsOf(cardNamed("Back KNET")).contains("KNET"));

    // The stored device's own test goes through its kept authority.
    cardNamed("Front KNET")->findChild<QAbstractButton*>(QStringLiteral("PaymentDeviceTest"))->click();
    EXPECT_TRUE(waitUntil([&] {
        return AppToast::current() && AppToast::current()->message() ==
                                          QStringLiteral("Connected to the payment bridge successfully");
    }));
}

// Over plain HTTP the token would go out readable: the page asks first, and a no sends nothing.
TEST_F(PaymentDevicesUi, ATokenOverPlainHttpIsSentOnlyAfterAWarning) {
    open(QStringLiteral("/settings/payment-devices?source=sidebar"), manager, "en");
    ASSERT_NE(devicesPage(), nullptr);
    auto* topbar = terminal->root->findChild<PosTopbar*>();
    ASSERT_NE(topbar, nullptr);
    EXPECT_FALSE(topbar->offersBack()) << "opened from the side navigation";
    PaymentDeviceDialog* d = openAddDialog();
    ASSERT_NE(d, nullptr);
    fill(d, QStringLiteral("Old bridge"), false, true, QStringLiteral("secret"));
    d->protocolField()->setCurrentIndex(d->protocolField()->findData(QStringLiteral("http")));
    d->testButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialogNamed("AppConfirmDialog") != nullptr; }));
    EXPECT_TRUE(confirmationText().contains("plain HTTP"));
    ASSERT_TRUE(answerConfirmation(false));
    EXPECT_TRUE(bridge.requests.empty()) << "no token went out";

    d->testButton()->click();
    ASSERT_TRUE(answerConfirmation(true));
    ASSERT_TRUE(waitUntil([&] { return !d->testMessage().isEmpty(); }));
    ASSERT_EQ(bridge.requests.size(), 1u);
    d->tokenField()->clear();
    d->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cardNamed("Old bridge") != nullptr; })) << "no token: no question";
}

TEST_F(PaymentDevicesUi, ALanScanOnLoopbackFindsACandidateThatIsLinkedOnce) {
    QTcpServer candidate;
    ASSERT_TRUE(candidate.listen(QHostAddress(QStringLiteral("127.0.0.9")), 0));
    auto connector = std::make_shared<PortMappedLanConnector>();
    connector->portMap = {{8443, candidate.serverPort()}};
    open(QStringLiteral("/settings/payment-devices"), manager, "en",
         [connector](ProviderContainer& providers) {
             providers.overrideWith(
                 paymentDeviceDiscoveryServiceProvider,
                 std::make_shared<PaymentDeviceDiscoveryService>(
                     std::make_shared<FixedLanAddressSource>(QStringList{"127.0.0.1"}), connector));
         });
    PaymentDevicesPage* page = devicesPage();
    ASSERT_NE(page, nullptr);
    shown<QAbstractButton>(QStringLiteral("PaymentDevicesScan"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isScanning() && !page->foundDevices().empty(); }, 30000));
    ASSERT_EQ(page->foundDevices().size(), 1u);
    EXPECT_EQ(page->foundDevices()[0].identity(), "127.0.0.9:8443");
    ASSERT_TRUE(
        waitUntil([&] { return shown<QAbstractButton>(QStringLiteral("PaymentDevicesLink")) != nullptr; }));
    shown<QAbstractButton>(QStringLiteral("PaymentDevicesLink"))->click();
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->hostField()->text(), "127.0.0.9");
    EXPECT_EQ(dialog()->portField()->text(), "8443");
    dialog()->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->storedDevices().size() == 1; }));
    EXPECT_EQ(page->storedDevices()[0].source, "lan_scan");
    EXPECT_TRUE(page->foundDevices().empty()) << "the linked candidate leaves the found list";
}

// A device already stored is found again by a later scan: "Link" opens it as it is stored (its
// name, token, methods and certificate authority), and saving keeps all of it, so the checkout
// still finds it for KNET and card.
TEST_F(PaymentDevicesUi, AStoredDeviceFoundAgainIsLinkedWithoutLosingItsSetUp) {
    if (!QSslSocket::supportsSsl() || certificates.authorityPem.isEmpty()) GTEST_SKIP() << "no TLS here";
    QTcpServer candidate;
    ASSERT_TRUE(candidate.listen(QHostAddress(QStringLiteral("127.0.0.9")), 0));
    auto connector = std::make_shared<PortMappedLanConnector>();
    connector->portMap = {{8443, candidate.serverPort()}};
    open(QStringLiteral("/settings/payment-devices"), manager, "en",
         [connector](ProviderContainer& providers) {
             providers.overrideWith(
                 paymentDeviceDiscoveryServiceProvider,
                 std::make_shared<PaymentDeviceDiscoveryService>(
                     std::make_shared<FixedLanAddressSource>(QStringList{"127.0.0.1"}), connector));
         });
    PaymentDevicesPage* page = devicesPage();
    ASSERT_NE(page, nullptr);
    const auto scanAndLink = [&] {
        EXPECT_TRUE(waitUntil(
            [&] { return shown<QAbstractButton>(QStringLiteral("PaymentDevicesScan")) != nullptr; }));
        shown<QAbstractButton>(QStringLiteral("PaymentDevicesScan"))->click();
        EXPECT_TRUE(waitUntil([&] { return !page->isScanning() && !page->foundDevices().empty(); }, 30000));
        EXPECT_TRUE(waitUntil(
            [&] { return shown<QAbstractButton>(QStringLiteral("PaymentDevicesLink")) != nullptr; }));
        shown<QAbstractButton>(QStringLiteral("PaymentDevicesLink"))->click();
        EXPECT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
        return dialog();
    };
    const QString pem = QString::fromLatin1(certificates.authorityPem).trimmed();

    PaymentDeviceDialog* first = scanAndLink();
    ASSERT_NE(first, nullptr);
    first->nameField()->setText(QStringLiteral("Front desk"));
    first->tokenField()->setText(QStringLiteral("secret"));
    first->knetBox()->setChecked(true);
    first->cardBox()->setChecked(true);
    first->authorityField()->setPlainText(pem);
    first->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return cardNamed("Front desk") != nullptr && dialog() == nullptr; }));
    ASSERT_EQ(page->storedDevices().size(), 1u);
    const QString id = page->storedDevices()[0].id;

    PaymentDeviceDialog* second = scanAndLink();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->nameField()->text(), "Front desk") << "the link opens the stored device";
    EXPECT_EQ(second->tokenField()->text(), "secret");
    EXPECT_TRUE(second->knetBox()->isChecked());
    EXPECT_TRUE(second->cardBox()->isChecked());
    EXPECT_EQ(second->authorityField()->toPlainText().trimmed(), pem);
    second->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr && page->foundDevices().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return page->loadState() == PaymentDevicesPage::LoadState::loaded; }));

    const std::shared_ptr<PaymentDeviceService> service =
        terminal->container.read(paymentDeviceServiceProvider);
    const std::vector<PosPaymentDevice> stored = await(service->devices());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, id);
    EXPECT_EQ(stored[0].name, "Front desk");
    EXPECT_EQ(stored[0].apiToken, std::optional<QString>(QStringLiteral("secret")));
    EXPECT_EQ(stored[0].paymentMethods, (QSet<QString>{"knet", "card"}));
    EXPECT_EQ(stored[0].source, "lan_scan");
    EXPECT_EQ(await(service->certificateAuthority(id)).value_or(QString()).trimmed(), pem);
    for (const char* method : {"knet", "card"}) {
        const std::optional<PosPaymentDevice> found =
            await(service->deviceForMethod(QString::fromLatin1(method)));
        EXPECT_TRUE(found && found->id == id) << method;
    }
}

// On a low window the device dialog's fields scroll and its three buttons stay whole inside the
// dialog and the window, in both languages; the last field can be scrolled into view.
TEST_F(PaymentDevicesUi, TheDeviceDialogScrollsAndKeepsItsButtonsInView) {
    for (const char* language : {"ar", "en"}) {
        open(QStringLiteral("/settings/payment-devices"), manager, language);
        PaymentDeviceDialog* d = openAddDialog();
        ASSERT_NE(d, nullptr) << language;
        for (const int height : {720, 600, 480}) {
            terminal->window.resize(1280, height);
            ASSERT_TRUE(waitForAStillFrame(&terminal->window));
            const std::string why = std::string(language) + " at " + std::to_string(height);
            const QRect window = terminal->window.rect();
            const QRect dialogBox(d->mapTo(&terminal->window, QPoint(0, 0)), d->size());
            EXPECT_TRUE(window.contains(dialogBox)) << why << ": the dialog fits the window";
            for (QAbstractButton* button : {d->cancelButton(), d->testButton(), d->saveButton()}) {
                EXPECT_TRUE(d->rect().contains(QRect(button->mapTo(d, QPoint(0, 0)), button->size())))
                    << why << ": " << button->text().toStdString() << " is whole";
                EXPECT_GE(button->height(), 44) << why;
            }
            QScrollArea* scroll = d->contentScroll();
            ASSERT_NE(scroll, nullptr);
            if (height == 720) continue;
            EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << why << ": the fields scroll";
            scroll->ensureWidgetVisible(d->cardBox());
            ASSERT_TRUE(waitForAStillFrame(&terminal->window));
            const QRect box(d->cardBox()->mapTo(scroll->viewport(), QPoint(0, 0)), d->cardBox()->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(box))
                << why << ": the last field comes into view";
        }
        d->reject();
        terminal->window.resize(1280, 720);
    }
}

// The wheel turned over the protocol list scrolls the device dialog's form and leaves the protocol
// as it was set, HTTPS or HTTP.
TEST_F(PaymentDevicesUi, TheWheelOverTheProtocolLeavesItAsSet) {
    open(QStringLiteral("/settings/payment-devices"), manager, "en");
    PaymentDeviceDialog* d = openAddDialog();
    ASSERT_NE(d, nullptr);
    terminal->window.resize(1280, 480);
    ASSERT_TRUE(waitForAStillFrame(&terminal->window));
    auto* protocol = d->findChild<QComboBox*>(QStringLiteral("PaymentDeviceProtocolField"));
    ASSERT_NE(protocol, nullptr);
    QScrollBar* bar = d->contentScroll()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the form scrolls on a low window";
    for (const bool down : {true, false}) {
        const QString before = protocol->currentText();
        const int scrolled = bar->value();
        tpos::testing::turnWheelOver(protocol, down);
        settleUi();
        EXPECT_EQ(protocol->currentText(), before) << (down ? "down" : "up");
        EXPECT_EQ(bar->value() > scrolled, down) << "the form scrolls the way the wheel turned";
        EXPECT_NE(bar->value(), scrolled);
    }
    d->reject();
    terminal->window.resize(1280, 720);
}

// The dialog's hints and messages, and a device's address, start at the start edge of the reading
// direction whatever their own text: the certificate hint and an address on the right in Arabic,
// an Arabic field message on the left in English.
TEST_F(PaymentDevicesUi, NotesAndAddressesFollowTheReadingDirection) {
    // The first and last columns a label draws ink in.
    const auto inkOf = [](QLabel* label) {
        QImage image(label->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (QColor(image.pixel(x, y)).lightness() > 200) continue;
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
        return std::pair{first, last};
    };
    for (const char* language : {"ar", "en"}) {
        const bool arabic = QString::fromLatin1(language) == QLatin1String("ar");
        open(QStringLiteral("/settings/payment-devices"), manager, language);
        PaymentDeviceDialog* d = openAddDialog();
        ASSERT_NE(d, nullptr);
        d->hostField()->clear();
        d->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !d->hostError().isEmpty(); }));
        settleUi();
        auto* hint = d->findChild<QLabel*>(QStringLiteral("PaymentDeviceAuthorityHint"));
        ASSERT_NE(hint, nullptr);
        QLabel* hostError = nullptr;
        for (QLabel* label : d->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == d->hostError()) hostError = label;
        ASSERT_NE(hostError, nullptr);
        const auto startsAtTheStartEdge = [&](QLabel* note) {
            const auto [first, last] = inkOf(note);
            ASSERT_GE(first, 0) << note->text().toStdString();
            if (arabic) {
                EXPECT_GT(last, note->width() - 12)
                    << "on the right in Arabic: " << note->text().toStdString();
            } else {
                EXPECT_LT(first, 12) << "on the left in English: " << note->text().toStdString();
            }
        };
        startsAtTheStartEdge(hint);
        startsAtTheStartEdge(hostError);
        if (arabic) {
            fill(d, QStringLiteral("Front KNET"), true, false);
            d->saveButton()->click();
            ASSERT_TRUE(waitUntil([&] { return cardNamed(QStringLiteral("Front KNET")) != nullptr; }));
            settleUi();
            QWidget* card = cardNamed(QStringLiteral("Front KNET"));
            startsAtTheStartEdge(card->findChild<QLabel*>(QStringLiteral("PaymentDeviceAddress")));
        } else {
            d->reject();
        }
    }
}

// The connection test's outcome, in the dialog and for a stored device, in the page's language with
// the bridge's answer kept whole in its own direction after the colon.
// In the English interface nothing of the page is Arabic only: a scanned device's label and the
// name it starts with, the dialog's address check, and the service's refusal of a set-up by an
// employee who may not change the settings.
TEST_F(PaymentDevicesUi, ScanNamesChecksAndRefusalsSpeakThePagesLanguage) {
    QTcpServer candidate;
    ASSERT_TRUE(candidate.listen(QHostAddress(QStringLiteral("127.0.0.9")), 0));
    auto connector = std::make_shared<PortMappedLanConnector>();
    connector->portMap = {{8443, candidate.serverPort()}};
    Employee waiter;
    waiter.id = QStringLiteral("77");
    waiter.role = QStringLiteral("waiter");
    open(QStringLiteral("/settings/payment-devices"), manager, "en",
         [connector, waiter](ProviderContainer& providers) {
             providers.overrideWith(
                 paymentDeviceDiscoveryServiceProvider,
                 std::make_shared<PaymentDeviceDiscoveryService>(
                     std::make_shared<FixedLanAddressSource>(QStringList{"127.0.0.1"}), connector));
             // The service hears of someone without the settings permission, whoever the page shows.
             providers.overrideWith(paymentDeviceServiceProvider,
                                    std::make_shared<PaymentDeviceService>(
                                        providers.read(offlineStoreProvider),
                                        PaymentDeviceService::Timeouts(), [waiter] { return waiter; }));
         });
    PaymentDevicesPage* page = devicesPage();
    ASSERT_NE(page, nullptr);
    shown<QAbstractButton>(QStringLiteral("PaymentDevicesScan"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isScanning() && !page->foundDevices().empty(); }, 30000));
    const QString scanned = QStringLiteral("Possible payment device (secure connection)");
    EXPECT_TRUE(waitUntil([&] {
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == scanned) return true;
        return false;
    })) << "the found row names the device in English";
    ASSERT_TRUE(
        waitUntil([&] { return shown<QAbstractButton>(QStringLiteral("PaymentDevicesLink")) != nullptr; }));
    shown<QAbstractButton>(QStringLiteral("PaymentDevicesLink"))->click();
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    PaymentDeviceDialog* d = dialog();
    EXPECT_EQ(d->nameField()->text(), scanned) << "the name it starts with";

    d->hostField()->setText(QStringLiteral("bad host"));
    d->saveButton()->click();
    EXPECT_EQ(d->hostError(), "The device address is not valid");
    d->hostField()->clear();
    d->saveButton()->click();
    EXPECT_EQ(d->hostError(), "The device address is required");

    d->hostField()->setText(QStringLiteral("127.0.0.9"));
    d->saveButton()->click();
    EXPECT_TRUE(waitUntil([&] {
        return AppToast::current() &&
               AppToast::current()->message() ==
                   "Unable to save payment device: This employee may not set up payment devices.";
    })) << (AppToast::current() ? AppToast::current()->message().toStdString() : "no message");
    EXPECT_TRUE(page->storedDevices().empty());
}

// The certificate field takes several lines but no tab: Tab leaves it for the next field, as in
// every other field of the dialog, and Shift+Tab goes back.
TEST_F(PaymentDevicesUi, TabLeavesTheCertificateField) {
    open(QStringLiteral("/settings/payment-devices"), manager, "en");
    PaymentDeviceDialog* d = openAddDialog();
    ASSERT_NE(d, nullptr);
    QPlainTextEdit* authority = d->authorityField();
    authority->setFocus();
    ASSERT_TRUE(waitUntil([&] { return authority->hasFocus(); }));
    QTest::keyClick(authority, Qt::Key_Tab);
    EXPECT_FALSE(authority->hasFocus()) << "Tab moves on";
    EXPECT_FALSE(authority->toPlainText().contains(QLatin1Char('\t'))) << "no tab typed into the certificate";
    authority->setFocus();
    ASSERT_TRUE(waitUntil([&] { return authority->hasFocus(); }));
    QTest::keyClick(authority, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(authority->hasFocus()) << "Shift+Tab moves back";
    EXPECT_TRUE(d->tokenField()->hasFocus()) << "to the field before it";
}

// The connection test's answer stands under the last field; it is scrolled into view when it comes,
// on the common window as on the low one.
TEST_F(PaymentDevicesUi, TheConnectionTestsAnswerComesIntoView) {
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        open(QStringLiteral("/settings/payment-devices"), manager, "en");
        terminal->window.resize(size);
        PaymentDeviceDialog* d = openAddDialog();
        ASSERT_NE(d, nullptr);
        fill(d, QStringLiteral("Front"), true, false);
        d->protocolField()->setCurrentIndex(d->protocolField()->findData(QStringLiteral("http")));
        d->nameField()->setFocus(); // the form scrolled to its top, as when it opens
        d->contentScroll()->verticalScrollBar()->setValue(0);
        d->testButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !d->testMessage().isEmpty(); }));
        ASSERT_TRUE(waitForAStillFrame(&terminal->window));
        QString why;
        EXPECT_TRUE(
            tpos::testing::inView(d->findChild<QLabel*>(QStringLiteral("PaymentDeviceTestMessage")), &why))
            << why.toStdString();
        d->reject();
        terminal->window.resize(1280, 720);
    }
}

TEST_F(PaymentDevicesUi, TheConnectionTestSpeaksThePagesLanguage) {
    const QString island = QChar(0x2068) + QStringLiteral("HTTP 503") + QChar(0x2069);
    const struct {
        const char* language;
        QString connected;
        QString refused;
    } cases[] = {
        {"en", QStringLiteral("Connected to the payment bridge successfully"),
         QStringLiteral("Unable to reach the payment bridge: ") + island},
        {"ar", QStringLiteral("تم الاتصال بوسيط جهاز الدفع بنجاح"),
         QStringLiteral("تعذر الاتصال بوسيط جهاز الدفع: ") + island},
    };
    for (const auto& c : cases) {
        bridge.healthReply = {503, R"({"status":"down"})"};
        open(QStringLiteral("/settings/payment-devices"), manager, c.language);
        PaymentDeviceDialog* d = openAddDialog();
        ASSERT_NE(d, nullptr);
        fill(d, QStringLiteral("Front %1").arg(QString::fromLatin1(c.language)), true, false);
        d->protocolField()->setCurrentIndex(d->protocolField()->findData(QStringLiteral("http")));
        d->testButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !d->testMessage().isEmpty(); }));
        EXPECT_EQ(d->testMessage(), c.refused) << c.language;
        bridge.healthReply = {200, R"({"status":"ok"})"};
        d->testButton()->click();
        ASSERT_TRUE(waitUntil([&] { return d->testMessage() == c.connected; }))
            << d->testMessage().toStdString();
        d->saveButton()->click();
        const QString name = QStringLiteral("Front %1").arg(QString::fromLatin1(c.language));
        ASSERT_TRUE(waitUntil([&] { return cardNamed(name) != nullptr; }));
        bridge.healthReply = {503, R"({"status":"down"})"};
        cardNamed(name)->findChild<QAbstractButton*>(QStringLiteral("PaymentDeviceTest"))->click();
        EXPECT_TRUE(waitUntil([&] {
            return AppToast::current() && AppToast::current()->message() == c.refused;
        })) << (AppToast::current() ? AppToast::current()->message().toStdString() : "no message");
        AppToast::dismissCurrent();
    }
}

// A port typed with the host is the port: beside another port in the port field the dialog
// refuses it with both ports named in the page's language, tests and saves nothing; with the port
// field emptied it takes the port typed.
TEST_F(PaymentDevicesUi, APortTypedWithTheHostIsTakenOrRefused) {
    const QString port = QString::number(bridge.port());
    const struct {
        const char* language;
        QString refusal;
    } cases[] = {
        {"en",
         QStringLiteral("The address says port %1 and the port field says 443: keep one of them").arg(port)},
        {"ar", QStringLiteral("العنوان يذكر المنفذ %1 وحقل المنفذ يذكر 443: أبقِ أحدهما").arg(port)},
    };
    std::size_t stored = 0;
    for (const auto& c : cases) {
        PaymentDeviceDialog* d = openAddDialogIn(c.language);
        ASSERT_NE(d, nullptr) << c.language;
        PaymentDevicesPage* page = devicesPage();
        const QString name = QStringLiteral("Front %1").arg(QString::fromLatin1(c.language));
        fill(d, name, true, false);
        d->protocolField()->setCurrentIndex(d->protocolField()->findData(QStringLiteral("http")));
        d->hostField()->setText(QStringLiteral("127.0.0.1:") + port);
        d->portField()->setText(QStringLiteral("443"));
        d->testButton()->click();
        EXPECT_EQ(d->portError(), ownDirectionIsland(c.refusal)) << c.language;
        EXPECT_EQ(d->hostError(), QString());
        d->saveButton()->click();
        EXPECT_EQ(d->portError(), ownDirectionIsland(c.refusal)) << c.language;
        settleUi();
        EXPECT_EQ(page->storedDevices().size(), stored) << "nothing saved";
        ASSERT_EQ(dialog(), d) << "the dialog stays open";
        EXPECT_TRUE(bridge.requests.empty()) << "nothing tested";

        d->portField()->clear();
        d->testButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !d->testMessage().isEmpty(); })) << c.language;
        EXPECT_EQ(d->portError(), QString());
        ASSERT_EQ(bridge.requests.size(), 1u) << "the port typed with the host was reached";
        bridge.requests.clear();
        d->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return cardNamed(name) != nullptr; })) << c.language;
        ++stored;
        const std::optional<PosPaymentDevice> device = storedNamed(name);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->host, "127.0.0.1");
        EXPECT_EQ(device->port, bridge.port());
    }
}

// A protocol typed with the host is the protocol chosen, or the address is refused with both named:
// "https://" pasted with the device while the protocol says HTTP is never reached in clear, nor
// "http://" over HTTPS, without a word. The same protocol typed is taken.
TEST_F(PaymentDevicesUi, AProtocolTypedWithTheHostIsTheOneChosenOrRefused) {
    const QString port = QString::number(bridge.port());
    const struct {
        const char* language;
        QString refusal;
    } cases[] = {
        {"en", QStringLiteral("The address says https and the protocol chosen is http: keep one of them")},
        {"ar", QStringLiteral("العنوان يذكر https والبروتوكول المختار http: أبقِ أحدهما")},
    };
    std::size_t stored = 0;
    for (const auto& c : cases) {
        PaymentDeviceDialog* d = openAddDialogIn(c.language);
        ASSERT_NE(d, nullptr) << c.language;
        PaymentDevicesPage* page = devicesPage();
        const QString name = QStringLiteral("Bridge %1").arg(QString::fromLatin1(c.language));
        fill(d, name, true, false);
        d->protocolField()->setCurrentIndex(d->protocolField()->findData(QStringLiteral("http")));
        d->hostField()->setText(QStringLiteral("HTTPS://127.0.0.1:") + port + QStringLiteral("/v1"));
        d->portField()->clear();
        d->testButton()->click();
        EXPECT_EQ(d->hostError(), ownDirectionIsland(c.refusal)) << c.language;
        d->saveButton()->click();
        EXPECT_EQ(d->hostError(), ownDirectionIsland(c.refusal)) << c.language;
        settleUi();
        EXPECT_EQ(page->storedDevices().size(), stored) << "nothing saved";
        ASSERT_EQ(dialog(), d) << "the dialog stays open";
        EXPECT_TRUE(bridge.requests.empty()) << "nothing tested";

        d->hostField()->setText(QStringLiteral("http://127.0.0.1:") + port);
        d->testButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !d->testMessage().isEmpty(); })) << c.language;
        EXPECT_EQ(d->hostError(), QString());
        ASSERT_EQ(bridge.requests.size(), 1u) << "the same protocol typed is taken";
        bridge.requests.clear();
        d->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return cardNamed(name) != nullptr; })) << c.language;
        ++stored;
    }
}

// Square brackets hold an IPv6 address only, as on the printers page: "[0177.0.0.1]" beside a bridge
// listening on 127.0.0.1 is refused with its reason in the page's language and reaches nothing.
TEST_F(PaymentDevicesUi, AnAddressInBracketsIsAnIpv6AddressOrRefusedWithItsReason) {
    const struct {
        const char* language;
        QString refusal;
    } cases[] = {
        {"en",
         QStringLiteral("Square brackets hold an IPv6 address only, such as [fe80::1]: write an IPv4 address "
                        "or a host name without them")},
        {"ar", QStringLiteral(
                   "الأقواس المربعة لعنوان IPv6 فقط، مثل [fe80::1]: اكتب عنوان IPv4 أو اسم المضيف بدونها")},
    };
    for (const auto& c : cases) {
        PaymentDeviceDialog* d = openAddDialogIn(c.language);
        ASSERT_NE(d, nullptr) << c.language;
        fill(d, QStringLiteral("Brackets"), true, false);
        d->protocolField()->setCurrentIndex(d->protocolField()->findData(QStringLiteral("http")));
        for (const char* typed : {"[0177.0.0.1]", "[١٢٧٫٠٫٠٫١]"}) {
            d->hostField()->setText(QString::fromUtf8(typed));
            d->testButton()->click();
            settleUi();
            EXPECT_TRUE(tpos::testing::labelInView(d, c.refusal)) << c.language << " " << typed;
            EXPECT_TRUE(bridge.requests.empty()) << "nothing reached";
        }
        d->reject();
    }
}

// A path copied with the bridge's address is the API path when the API path field holds the default
// or the same; beside another path the dialog refuses it with both named under the API path field,
// in the page's language and in view on a low window, tests and saves nothing and shows no toast.
// With the default beside it the bridge is reached at the path typed, and the device keeps it.
TEST_F(PaymentDevicesUi, APathTypedWithTheHostIsTheApiPathOrRefused) {
    const QString port = QString::number(bridge.port());
    const struct {
        const char* language;
        QString refusal;
    } cases[] = {
        {"en",
         QStringLiteral("The address says the path /bridge/v2 and the API base path field says /v3: keep one "
                        "of them")},
        {"ar", QStringLiteral("العنوان يذكر المسار /bridge/v2 وحقل مسار API يذكر /v3: أبقِ أحدهما")},
    };
    std::size_t stored = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("Path %1").arg(QString::fromLatin1(c.language));
        PaymentDeviceDialog* d = openHttpDialogOnALowWindow(c.language, name);
        ASSERT_NE(d, nullptr) << c.language;
        PaymentDevicesPage* page = devicesPage();
        d->hostField()->setText(QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/bridge/v2"));
        d->portField()->clear();
        d->basePathField()->setText(QStringLiteral("/v3"));
        const QPointer<PaymentDeviceDialog> open(d);
        for (QAbstractButton* button : {d->testButton(), d->saveButton()}) {
            const std::string pressed = button->text().toStdString();
            d->contentScroll()->verticalScrollBar()->setValue(0);
            button->click();
            settleUi();
            ASSERT_TRUE(open && dialog() == d) << c.language << ": the dialog stays open after " << pressed;
            const QLabel* refusal = tpos::testing::labelInView(d, c.refusal);
            EXPECT_TRUE(refusal) << c.language << ": the refusal shows without scrolling, after " << pressed;
            if (refusal) {
                // Each path reads left to right inside the sentence, its slash first.
                const QString shown = refusal->text();
                tpos::testing::LaidOutLine line(shown, refusal->layoutDirection(), refusal->font());
                for (const QString& path : {QStringLiteral("/bridge/v2"), QStringLiteral("/v3")}) {
                    const qsizetype at = shown.indexOf(path);
                    ASSERT_GE(at, 0);
                    EXPECT_TRUE(line.leftOf(at, at + 1)) << c.language << ": " << path.toStdString();
                }
            }
            EXPECT_EQ(d->hostError(), QString());
            EXPECT_EQ(d->portError(), QString());
        }
        EXPECT_EQ(page->storedDevices().size(), stored) << "nothing saved";
        EXPECT_TRUE(bridge.requests.empty()) << "nothing tested";
        EXPECT_FALSE(AppToast::current() && AppToast::current()->kind() == ToastKind::success);

        d->basePathField()->setText(QStringLiteral("/v1"));
        d->testButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !d->testMessage().isEmpty(); })) << c.language;
        EXPECT_FALSE(tpos::testing::labelInView(d, c.refusal));
        ASSERT_EQ(bridge.requests.size(), 1u);
        EXPECT_EQ(bridge.requests[0].path, "/bridge/v2/health") << "the path typed with the host was reached";
        bridge.requests.clear();
        d->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return cardNamed(name) != nullptr; })) << c.language;
        ++stored;
        const std::optional<PosPaymentDevice> device = storedNamed(name);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->basePath, "/bridge/v2");
        auto* address = cardNamed(name)->findChild<QLabel*>(QStringLiteral("PaymentDeviceAddress"));
        ASSERT_NE(address, nullptr);
        EXPECT_TRUE(address->text().contains(QStringLiteral("/bridge/v2"))) << address->text().toStdString();
        terminal->window.resize(1280, 720);
    }
}

// A user name, a password or a token copied into the bridge's address is refused under the address
// field with the part named, in the page's language and in view on a low window whatever the form's
// scroll; Test and Save send and store nothing, show no toast and never show what the part held. The
// address without it is tested and saved.
TEST_F(PaymentDevicesUi, AUserPartOrQueryTypedWithTheHostIsRefusedUnderIt) {
    const QString port = QString::number(bridge.port());
    const struct {
        const char* language;
        QString userPart;
        QString query;
    } cases[] = {
        {"en",
         QStringLiteral(
             "The address holds a user name or password (…@): a payment bridge's address takes none, "
             "and the API token has its own field"),
         QStringLiteral("The address holds a query (?…): a payment bridge's address takes none, and the API "
                        "token has its own field")},
        {"ar",
         QStringLiteral("العنوان فيه اسم مستخدم أو كلمة مرور (…@): عنوان وسيط الدفع لا يأخذ أيًّا منهما، ولرمز "
                        "API حقله الخاص"),
         QStringLiteral("العنوان فيه استعلام (?…): عنوان وسيط الدفع لا يأخذ استعلامًا، ولرمز API حقله الخاص")},
    };
    std::size_t stored = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("Token %1").arg(QString::fromLatin1(c.language));
        PaymentDeviceDialog* d = openHttpDialogOnALowWindow(c.language, name);
        ASSERT_NE(d, nullptr) << c.language;
        PaymentDevicesPage* page = devicesPage();
        d->portField()->clear();
        const QPointer<PaymentDeviceDialog> open(d);
        const struct {
            QString typed;
            QString reason;
            QString mark; // how the part is named, read left to right in either language
        } typedAndRefusal[] = {
            {QStringLiteral("http://kh4lid:s3cr3t@127.0.0.1:") + port + QStringLiteral("/v1"), c.userPart,
             QStringLiteral("…@")},
            {QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/v1?token=s3cr3t"), c.query,
             QStringLiteral("?…")},
        };
        for (const auto& [typed, reason, mark] : typedAndRefusal) {
            d->hostField()->setText(typed);
            for (QAbstractButton* button : {d->testButton(), d->saveButton()}) {
                const std::string pressed = button->text().toStdString();
                QScrollBar* scroll = d->contentScroll()->verticalScrollBar();
                scroll->setValue(scroll->maximum());
                button->click();
                settleUi();
                ASSERT_TRUE(open && dialog() == d)
                    << c.language << ": the dialog stays open after " << pressed;
                const QLabel* refusal = tpos::testing::labelInView(d, reason);
                EXPECT_TRUE(refusal) << c.language << ": " << typed.toStdString()
                                     << ": the refusal shows without scrolling, after " << pressed
                                     << "; under the address: " << d->hostError().toStdString();
                if (refusal) {
                    const QString shown = refusal->text();
                    tpos::testing::LaidOutLine line(shown, refusal->layoutDirection(), refusal->font());
                    const qsizetype at = shown.indexOf(mark);
                    ASSERT_GE(at, 0);
                    EXPECT_TRUE(line.leftOf(at, at + 1)) << c.language << ": " << mark.toStdString();
                }
                EXPECT_FALSE(d->hostError().contains(QStringLiteral("s3cr3t")) ||
                             d->hostError().contains(QStringLiteral("kh4lid")));
                EXPECT_EQ(d->portError(), QString());
                EXPECT_EQ(d->basePathError(), QString());
            }
        }
        EXPECT_EQ(page->storedDevices().size(), stored) << "nothing saved";
        EXPECT_TRUE(bridge.requests.empty()) << "nothing tested";
        EXPECT_FALSE(AppToast::current() && AppToast::current()->kind() == ToastKind::success);

        d->hostField()->setText(QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/v1"));
        d->testButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !d->testMessage().isEmpty(); })) << c.language;
        EXPECT_EQ(d->hostError(), QString());
        ASSERT_EQ(bridge.requests.size(), 1u);
        EXPECT_EQ(bridge.requests[0].path, "/v1/health");
        bridge.requests.clear();
        d->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return cardNamed(name) != nullptr; })) << c.language;
        ++stored;
        terminal->window.resize(1280, 720);
    }
}

// A terminal takes KNET and card only. The dialog offers those two in the page's language, also
// for a register whose context lists a method of the store's own (whatever its record holds), and
// a device an older version stored with such a method shows and serves KNET alone.
TEST_F(PaymentDevicesUi, OnlyKnetAndCardCanBeLinked) {
    backoffice->state().paymentMethods.push_back(BackofficeJson::parse(
        R"({"id": 44, "code": "bank_card", "name_ar": "بطاقة البنك", "name_en": "Bank card", "kind": "card"})"));
    backoffice->state().paymentMethods.push_back(
        BackofficeJson::parse(R"({"id": 45, "code": "talabat", "name_ar": "طلبات", "name_en": "Talabat"})"));
    Json older = Json::parse(R"({"id": "older", "name": "Older terminal", "host": "127.0.0.1",
        "scheme": "http", "base_path": "/v1", "payment_methods": ["knet", "bank_card", "talabat"]})");
    older["port"] = bridge.port();
    const auto storedByAnOlderVersion = [&](ProviderContainer&) {
        await(store->put(PosPaymentDevice::collection, QStringLiteral("older"), older));
    };
    const struct {
        const char* language;
        QStringList offered;
        QString knet;
    } cases[] = {
        {"en", {"KNET", "Card"}, QStringLiteral("KNET")},
        {"ar", {"كي نت", "بطاقة"}, QStringLiteral("كي نت")},
    };
    for (const auto& c : cases) {
        open(QStringLiteral("/settings/payment-devices"), manager, c.language, storedByAnOlderVersion);
        ASSERT_NE(devicesPage(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return cardNamed(QStringLiteral("Older terminal")) != nullptr; }));
        EXPECT_EQ(chipsOf(cardNamed(QStringLiteral("Older terminal"))), QStringList{c.knet}) << c.language;
        PaymentDeviceDialog* d = openAddDialog();
        ASSERT_NE(d, nullptr);
        QStringList offered;
        for (QCheckBox* box : d->findChildren<QCheckBox*>())
            offered << box->text();
        EXPECT_EQ(offered, c.offered) << c.language;
        EXPECT_EQ(d->methodBox(QStringLiteral("bank_card")), nullptr);
        dialog()->reject();
        ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
    }
    const std::shared_ptr<PaymentDeviceService> devices =
        terminal->container.read(paymentDeviceServiceProvider);
    EXPECT_FALSE(await(devices->deviceForMethod(QStringLiteral("bank_card"))));
    EXPECT_FALSE(await(devices->deviceForMethod(QStringLiteral("talabat"))));
    ASSERT_TRUE(await(devices->deviceForMethod(QStringLiteral("knet"))));
    EXPECT_EQ(await(devices->deviceForMethod(QStringLiteral("knet")))->id, "older");
}

TEST_F(PaymentDevicesUi, Screenshots) {
    const ScopedAppTheme theme;
    for (const char* language : {"ar", "en"}) {
        open(QStringLiteral("/settings/payment-devices"), manager, language);
        PaymentDevicesPage* page = devicesPage();
        ASSERT_NE(page, nullptr);
        if (QString::fromLatin1(language) == QLatin1String("ar")) {
            PaymentDeviceDialog* d = openAddDialog();
            fill(d, QStringLiteral("جهاز الكاونتر"), true, false);
            d->saveButton()->click();
            ASSERT_TRUE(waitUntil([&] { return page->storedDevices().size() == 1; }));
            d = openAddDialog();
            fill(d, QStringLiteral("جهاز البطاقات"), false, true);
            d->hostField()->setText(QStringLiteral("192.168.1.40"));
            d->saveButton()->click();
            ASSERT_TRUE(waitUntil([&] { return page->storedDevices().size() == 2; }));
        }
        ASSERT_TRUE(waitUntil([&] { return page->storedDevices().size() == 2; }));
        AppToast::dismissCurrent();
        shoot(QStringLiteral("payment_devices_%1").arg(QString::fromLatin1(language)));
        PaymentDeviceDialog* d = openAddDialog();
        ASSERT_NE(d, nullptr);
        shoot(QStringLiteral("payment_device_dialog_%1").arg(QString::fromLatin1(language)));
        // The lower fields: the certificate authority with its hint, and the linked methods.
        d->contentScroll()->ensureWidgetVisible(d->cardBox());
        shoot(QStringLiteral("payment_device_dialog_authority_%1").arg(QString::fromLatin1(language)));
        // A port typed with the host that the port field contradicts.
        d->nameField()->setText(QStringLiteral("Counter"));
        d->hostField()->setText(QStringLiteral("192.168.1.20:9100"));
        d->saveButton()->click();
        ASSERT_FALSE(d->portError().isEmpty());
        d->contentScroll()->verticalScrollBar()->setValue(0);
        shoot(QStringLiteral("payment_device_dialog_ports_%1").arg(QString::fromLatin1(language)));
        // A path typed with the host that the API path field contradicts.
        d->hostField()->setText(QStringLiteral("192.168.1.20/api/v2"));
        d->portField()->setText(QStringLiteral("443"));
        d->basePathField()->setText(QStringLiteral("/v3"));
        d->saveButton()->click();
        settleUi();
        ASSERT_EQ(dialog(), d);
        shoot(QStringLiteral("payment_device_dialog_paths_%1").arg(QString::fromLatin1(language)));
        // A token copied into the address as a query.
        d->hostField()->setText(QStringLiteral("192.168.1.20/v1?token=abc"));
        d->basePathField()->setText(QStringLiteral("/v1"));
        d->saveButton()->click();
        settleUi();
        ASSERT_EQ(dialog(), d);
        ASSERT_FALSE(d->hostError().isEmpty());
        shoot(QStringLiteral("payment_device_dialog_query_%1").arg(QString::fromLatin1(language)));
        dialog()->reject();
    }
}

// The API path reads "/v1" whatever the screen's language and size: in its field, typed or as the
// field's hint, and at the end of a stored device's address, the slash before the "v" (in Arabic
// text a path outside a left-to-right island is drawn "v1/").
TEST_F(PaymentDevicesUi, TheApiPathReadsLeftToRightInBothLanguages) {
    const ScopedAppTheme theme;
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        for (const char* language : {"ar", "en"}) {
            const std::string why = std::string(language) + " at " + std::to_string(size.width()) + "x" +
                                    std::to_string(size.height());
            open(QStringLiteral("/settings/payment-devices"), manager, language);
            terminal->window.resize(size);
            PaymentDeviceDialog* d = openAddDialog();
            ASSERT_NE(d, nullptr) << why;
            QLineEdit* path = d->basePathField();
            // Where the field draws the text's edges: the start of "/v1" left of its end.
            const auto caretX = [&](int position) {
                path->setCursorPosition(position);
                return path->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
            };
            ASSERT_EQ(path->text(), "/v1") << why;
            EXPECT_LT(caretX(0), caretX(1)) << why << ": the slash is drawn first";
            EXPECT_LT(caretX(1), caretX(3)) << why;
            EXPECT_EQ(path->layoutDirection(), Qt::LeftToRight) << why;
            path->clear();
            EXPECT_EQ(path->placeholderText(), "/v1") << why;
            fill(d, QStringLiteral("Front"), true, false);
            path->setText(QStringLiteral("/v1"));
            d->saveButton()->click();
            QWidget* card = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (card = cardNamed(QStringLiteral("Front"))) != nullptr; }))
                << why;
            auto* address = card->findChild<QLabel*>(QStringLiteral("PaymentDeviceAddress"));
            ASSERT_NE(address, nullptr);
            const QString text = address->text();
            tpos::testing::LaidOutLine line(text, address->layoutDirection(), address->font());
            const qsizetype slash = text.lastIndexOf(QStringLiteral("/v1"));
            ASSERT_GE(slash, 0) << text.toStdString();
            EXPECT_TRUE(line.leftOf(slash, slash + 1)) << why << ": " << text.toStdString();
            EXPECT_TRUE(line.leftOf(text.indexOf(QStringLiteral("https")), slash)) << why;
            // The next case starts without the device.
            auto* remove = card->findChild<QAbstractButton*>(QStringLiteral("PaymentDeviceDelete"));
            ASSERT_NE(remove, nullptr);
            remove->click();
            ASSERT_TRUE(answerConfirmation(true)) << why;
            ASSERT_TRUE(waitUntil([&] { return cardNamed(QStringLiteral("Front")) == nullptr; })) << why;
        }
    }
}

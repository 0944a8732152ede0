#include "features/barcode/presentation/hardware_barcode_scanner.h"

#include "shared/ui/widgets/overlay_host.h"
#include "support/async_test.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <qcorotimer.h>

using namespace tpos;

namespace {

// A selling screen: a search field, a button, an F4 shortcut, wrapped by the scanner.
class HardwareBarcodeScannerUi : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&screen);
        search = new QLineEdit(&screen);
        button = new QPushButton(QStringLiteral("Pay"), &screen);
        layout->addWidget(search);
        layout->addWidget(button);
        auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), &screen);
        QObject::connect(f4, &QShortcut::activated, [this] { ++payShortcuts; });
        screen.resize(400, 300);
        screen.show();
        screen.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
        scanner = std::make_unique<HardwareBarcodeScanner>(
            &screen, [this](QString code) { return onScan(code); }, clock);
    }

    QCoro::Task<> onScan(QString code) {
        codes << code;
        if (holdScan) {
            while (holdScan)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        if (failScan) throw std::runtime_error("not found");
    }

    // A scanner burst: one character every 10 ms of the injected clock, then Enter.
    void scan(const QString& code, QWidget* target = nullptr) {
        QWidget* to = target ? target : QApplication::focusWidget();
        for (const QChar c : code) {
            QTest::keyClick(to, c.toLatin1());
            clock->advanceMillis(10);
        }
        QTest::keyClick(to, Qt::Key_Return);
    }

    QWidget screen;
    QLineEdit* search = nullptr;
    QPushButton* button = nullptr;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(UtcTime::fromMillis(5'000'000));
    std::unique_ptr<HardwareBarcodeScanner> scanner;
    QStringList codes;
    int payShortcuts = 0;
    bool holdScan = false;
    bool failScan = false;
};

} // namespace

TEST_F(HardwareBarcodeScannerUi, ABurstIsDeliveredAndShortcutsStillWork) {
    EXPECT_EQ(QApplication::focusWidget(), &screen) << "the scanner takes the focus";
    scan("6281000123");
    ASSERT_TRUE(waitUntil([&] { return codes.size() == 1; }));
    EXPECT_EQ(codes.front(), "6281000123");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    EXPECT_EQ(payShortcuts, 1) << "keys without a character pass on";

    button->setFocus();
    failScan = true;
    scan("4001");
    ASSERT_TRUE(waitUntil([&] { return codes.size() == 2 && !scanner->busy(); }));
    EXPECT_EQ(QApplication::focusWidget(), &screen) << "the focus comes back after each code";
}

TEST_F(HardwareBarcodeScannerUi, SlowTypingDeliversNothing) {
    for (const char c : {'1', '2', '3', '4'}) {
        QTest::keyClick(&screen, c);
        clock->advanceMillis(300);
    }
    QTest::keyClick(&screen, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(codes.isEmpty());
}

TEST_F(HardwareBarcodeScannerUi, PausedForTextFieldsOverlaysAndARunningScan) {
    search->setFocus();
    scan("123456");
    QCoreApplication::processEvents();
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_EQ(search->text(), "123456") << "typing goes into the field";

    bool overlayOpen = true;
    scanner->setPausedWhen([&] { return overlayOpen; });
    screen.setFocus();
    scan("777888");
    QCoreApplication::processEvents();
    EXPECT_TRUE(codes.isEmpty()) << "an open overlay pauses the scanner";
    overlayOpen = false;

    holdScan = true;
    scan("111222");
    ASSERT_TRUE(waitUntil([&] { return codes.size() == 1; }));
    scan("333444", &screen); // arrives while the first code's callback runs
    holdScan = false;
    ASSERT_TRUE(waitUntil([&] { return !scanner->busy(); }));
    scan("555666");
    ASSERT_TRUE(waitUntil([&] { return codes.size() == 2; }));
    EXPECT_EQ(codes, QStringList({"111222", "555666"})) << "a burst during a running scan is lost";
}

TEST_F(HardwareBarcodeScannerUi, AKeyRepeatIsNeitherCollectedNorTaken) {
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    QCoreApplication::sendEvent(&screen, &repeat);
    EXPECT_EQ(scanner->buffer().text(), "");
}

TEST_F(HardwareBarcodeScannerUi, PausedWhileTheOverlayLayerShowsAModalPanel) {
    OverlayHost::install(&screen);
    auto* panel = new OverlayPanel(OverlayPanel::Kind::dialog, &screen);
    panel->open();
    ASSERT_TRUE(OverlayHost::isModalOpen(&screen));
    scan("246810", &screen);
    QCoreApplication::processEvents();
    EXPECT_TRUE(codes.isEmpty()) << "a dialog on the overlay layer pauses the scanner without any hook";

    panel->finish(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !OverlayHost::isModalOpen(&screen); }));
    scan("135790", &screen);
    ASSERT_TRUE(waitUntil([&] { return codes.size() == 1; }));
    EXPECT_EQ(codes.front(), "135790");
}

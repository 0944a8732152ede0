#include "app/host_raw_printer_channel.h"
#include "host_window.h"
#include "support/async_test.h"
#include "support/qt_print.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace tpos;

TEST(HostWindow, ThePreferredRectangleIsFittedToTheScreen) {
    const QRect preferred = HostWindow::preferredGeometry;
    const struct {
        QRect available;
        QRect expected;
        const char* why;
    } cases[] = {
        {{0, 0, 1920, 1080}, {10, 10, 1280, 720}, "room enough: as preferred"},
        {{0, 0, 1366, 738}, {10, 10, 1280, 720}, "just fits beside a panel"},
        {{0, 0, 1280, 720}, {0, 0, 1280, 720}, "the screen's own size: moved on screen"},
        {{0, 32, 1280, 688}, {0, 32, 1280, 688}, "a panel at the top: below it, shortened"},
        {{0, 0, 800, 600}, {0, 0, 800, 600}, "a small screen: the whole of it"},
        {{1920, 0, 1280, 1024}, {1920, 10, 1280, 720}, "a screen to the right: kept on it"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostWindow::fitToScreen(preferred, c.available), c.expected) << c.why;
}

namespace {
std::vector<std::string> destructionOrder;

class QuietSpooler : public RawPrinterSpooler {
public:
    ~QuietSpooler() override { destructionOrder.push_back("channel"); }
    QString source() const override { return QStringLiteral("quiet"); }
    std::vector<InstalledPrinter> listPrinters() override { return {{QStringLiteral("Bar"), {}, false}}; }
    void probePrinter(const QString&) override {}
    void sendRawJob(const QString&, const QByteArray&) override {}
};

class View : public QWidget {
public:
    ~View() override { destructionOrder.push_back("view"); }
};
} // namespace

TEST(HostWindow, OpensOnTheScreenAndReleasesTheChannelBeforeTheView) {
    destructionOrder.clear();
    auto window = std::make_unique<HostWindow>(std::make_unique<QuietSpooler>());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->geometry())) << "offscreen screen: a small one";
    window->setCentralWidget(new View);

    HostRawPrinterChannel module(&window->messenger());
    EXPECT_EQ(await(module.discoverPrinters()).size(), 1) << "the module reaches the window's channel";

    window.reset();
    EXPECT_EQ(destructionOrder, (std::vector<std::string>{"channel", "view"}));
    EXPECT_THROW(await(module.discoverPrinters()), RawPrinterChannelMissingError) << "the host is gone";
}

TEST(HostWindow, ClosingTheWindowReleasesTheChannel) {
    HostWindow window(std::make_unique<QuietSpooler>());
    HostRawPrinterChannel module(&window.messenger());
    window.show();
    window.close();
    EXPECT_THROW(await(module.discoverPrinters()), RawPrinterChannelMissingError);
}

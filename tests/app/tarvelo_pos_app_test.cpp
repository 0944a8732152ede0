#include "app/tarvelo_pos_app.h"
#include "core/api/api_client.h"
#include "core/localization/locale_notifier.h"
#include "core/money/fils_money.h"
#include "features/update/presentation/app_update_gate.h"
#include "shared/services/network/lan_address_source.h"
#include "shared/services/printing/discovery/printer_auto_discovery_service.h"
#include "shared/services/printing/runs/print_queue_worker.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/bidi_text.h"
#include "support/root_view_support.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace tpos;

namespace {

// The root view as the host creates it, with the update check switched off.
struct RootFixture {
    RootFixture() {
        backoffice.listen(0);
        pointAtBackoffice(container, backoffice);
        disableUpdateChecks(container);
        window.resize(1280, 720);
        root = new TarveloPosApp(container, &window);
        window.setCentralWidget(root);
        root->router()->setTransitionsEnabled(false);
        window.show();
        settleUi();
    }
    TestBackoffice backoffice;
    ProviderContainer container;
    QMainWindow window;
    TarveloPosApp* root = nullptr;
};
} // namespace

TEST(TarveloPosAppUi, StartsAtSplashInsideTheUpdateGate) {
    TestBackoffice backoffice;
    backoffice.listen(0);
    ProviderContainer container;
    pointAtBackoffice(container, backoffice);
    disableUpdateChecks(container);
    QMainWindow window;
    auto* root = new TarveloPosApp(container, &window);
    EXPECT_EQ(root->router()->location().toStdString(), "/splash") << "via the redirect of /";
    settleUi();
    EXPECT_EQ(root->router()->location().toStdString(), "/login") << "a fresh terminal has no session";

    RootFixture app;
    ASSERT_NE(app.root->updateGate(), nullptr);
    EXPECT_EQ(app.root->updateGate()->child(), app.root->router())
        << "one gate around everything the router shows";
    EXPECT_EQ(app.root->updateGate()->nextCheckDelay(), AppUpdateGate::regularDelay)
        << "the first check ran after the first frame (disabled here)";
}

TEST(TarveloPosAppUi, PrintingAndPrinterDiscoveryRunFromTheFirstFrame) {
    RootFixture app;
    ASSERT_TRUE(app.container.exists(printQueueWorkerProvider));
    EXPECT_TRUE(app.container.read(printQueueWorkerProvider)->isRunning());
    ASSERT_TRUE(app.container.exists(printerAutoDiscoveryProvider)) << "started beside the queue worker";
    EXPECT_TRUE(app.container.read(printerAutoDiscoveryProvider)->isStarted());
    if (qEnvironmentVariable("TPOS_LAN_SCAN") != QLatin1String("1"))
        EXPECT_EQ(app.container.read(lanAddressSourceProvider), nullptr) << "no LAN scans unless switched on";
}

TEST(TarveloPosAppUi, TheLanguageSetsTheDirectionOfTheWholeWindow) {
    RootFixture app;
    struct Step {
        const char* language;
        Qt::LayoutDirection direction;
        QLocale::Language locale;
    };
    for (const Step& step :
         {Step{"ar", Qt::RightToLeft, QLocale::Arabic}, Step{"en", Qt::LeftToRight, QLocale::English},
          Step{"ar", Qt::RightToLeft, QLocale::Arabic}}) {
        app.container.read(localeStateProvider)->setLocale(QLocale(QString(step.language)));
        settleUi();
        QWidget* page = app.root->router()->currentPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->layoutDirection(), step.direction) << step.language;
        EXPECT_EQ(page->locale().language(), step.locale) << step.language;
        EXPECT_EQ(app.window.layoutDirection(), step.direction) << "toasts and dialogs live on the window";
        EXPECT_EQ(app.window.windowTitle(),
                  QString::fromUtf8(QString(step.language) == "ar" ? "تارفيلو POS" : "Tarvelo POS"))
            << "the title bar speaks the screen's language";
        EXPECT_EQ(app.root->router()->location(), "/login") << "the page is rebuilt where it was";
        EXPECT_EQ(app.container.read(apiClientProvider)->defaultHeader("Accept-Language"),
                  QString(step.language))
            << "the next back-office request asks in the same language";
    }
    AppToast::show(app.root->router()->currentPage(), "تم حفظ الفاتورة", ToastKind::success);
    ASSERT_NE(AppToast::current(), nullptr);
    EXPECT_EQ(AppToast::current()->layoutDirection(), Qt::RightToLeft);
    AppToast::dismissCurrent();
}

// Writes the root view in each language to TPOS_SCREENSHOT_DIR (docs/ when run by hand).
TEST(TarveloPosAppUi, Screenshots) {
    const QString folder = screenshotFolder();
    const ScopedAppTheme theme;
    {
        RootFixture app;
        for (const char* language : {"ar", "en"}) {
            app.container.read(localeStateProvider)->setLocale(QLocale(QString(language)));
            settleUi();
            const QString plain = QDir(folder).filePath(QStringLiteral("root_view_%1.png").arg(language));
            EXPECT_TRUE(app.window.grab().save(plain)) << plain.toStdString();
            const QString amount =
                leftToRightIsland(FilsMoney::formatKwd(12'500, QString::fromLatin1(language)));
            AppToast::show(app.root->router()->currentPage(),
                           QString(language) == "ar"
                               ? QStringLiteral("تم حفظ الفاتورة رقم 1024 بمبلغ ") + amount
                               : QStringLiteral("Invoice 1024 saved: ") + amount,
                           ToastKind::success);
            settleUi();
            const QString toast =
                QDir(folder).filePath(QStringLiteral("root_view_%1_toast.png").arg(language));
            EXPECT_TRUE(app.window.grab().save(toast)) << toast.toStdString();
            AppToast::dismissCurrent();
        }
    }
}

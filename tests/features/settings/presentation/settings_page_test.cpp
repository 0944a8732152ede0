#include "core/offline/offline_queue.h"
#include "features/settings/presentation/settings_page.h"
#include "settings_terminal.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/pos_topbar.h"

#include <QApplication>
#include <QDir>

using namespace tpos;

namespace {
const QString offlineFailure =
    QStringLiteral("Sync failed: The device is offline. Operations remain saved locally.");
} // namespace

// "/settings": the language, full synchronisation, catalogue reload and sign-out.
class SettingsPageUi : public SettingsTerminal {
protected:
    void openSettings(const char* language = "en", const char* location = "/settings") {
        openAsManager(language);
        go(QString::fromLatin1(location));
        ASSERT_NE(settings(), nullptr);
    }
    void queueOperations(int count) {
        const std::shared_ptr<OfflineQueue> queue = terminal->container.read(offlineQueueProvider);
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("op-%1").arg(i);
            Json payload = Json::object();
            payload["name"] = "Walk-in " + id.toStdString();
            payload["phone"] = QStringLiteral("5000%1").arg(1000 + i).toStdString();
            await(queue->enqueue(QStringLiteral("pos_customer"), id, QStringLiteral("create"), payload,
                                 QStringLiteral("pos_customer:create:") + id));
        }
    }
};

TEST_F(SettingsPageUi, FullSyncOfflineIsOrangeAndNeverCallsTheServer) {
    openSettings();
    connectivity->setConnected(false);
    queueOperations(1);
    const int pushes = backoffice->state().pushRequests;
    click(QStringLiteral("SettingsFullSync"));
    EXPECT_EQ(barSaying(offlineFailure), ToastKind::warning);
    EXPECT_EQ(backoffice->state().pushRequests, pushes);
    EXPECT_EQ(await(terminal->container.read(authRepositoryProvider)->unsyncedOperationCount()), 1);
    EXPECT_FALSE(settings()->isSyncing());
}

TEST_F(SettingsPageUi, FullSyncSendsTheQueueAndReportsTheCountsInGreen) {
    openSettings();
    queueOperations(3);
    click(QStringLiteral("SettingsFullSync"));
    ASSERT_TRUE(waitUntil([&] { return barText().startsWith(QStringLiteral("Sync: 3 sent, ")); }, 60000))
        << barText().toStdString();
    EXPECT_EQ(AppToast::current()->kind(), ToastKind::success) << barText().toStdString();
    EXPECT_TRUE(barText().endsWith(QStringLiteral(" 0 failed, 0 conflicts")));
    EXPECT_EQ(await(terminal->container.read(authRepositoryProvider)->unsyncedOperationCount()), 0);
}

TEST_F(SettingsPageUi, CatalogueRefreshReportsItsOutcome) {
    openSettings();
    auto* button = control<AppButton>(QStringLiteral("refresh-catalog-button"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(barSaying(QStringLiteral("The full product catalog was updated")), ToastKind::success);

    backoffice->script("GET", QStringLiteral("/api/pos/bootstrap"),
                       TestBackoffice::fail(500, QStringLiteral("server_error"), QStringLiteral("Down")), -1);
    control<AppButton>(QStringLiteral("refresh-catalog-button"))->click();
    ASSERT_TRUE(waitUntil(
        [&] { return barText().startsWith(QStringLiteral("Could not update the catalog: ")); }, 60000));
    EXPECT_EQ(AppToast::current()->kind(), ToastKind::failure);
    EXPECT_TRUE(terminal->container.read(posBootstrapControllerProvider)->current())
        << "the previous catalogue stays";
}

TEST_F(SettingsPageUi, SignOutCountsUnsyncedOperationsFirst) {
    openSettings();
    click(QStringLiteral("SettingsSignOut"));
    EXPECT_EQ(confirmationText(), "The current POS session will end.");
    answer(false);
    EXPECT_EQ(location(), "/settings") << "declining stays";
    EXPECT_TRUE(terminal->container.read(activeEmployeeProvider)->current());

    queueOperations(5);
    click(QStringLiteral("SettingsSignOut"));
    EXPECT_EQ(
        confirmationText(),
        "5 operations are not synced. They may be lost after the next sign-in because the local database "
        "starts clean. Sign out anyway?");
    answer(true);
    EXPECT_TRUE(reaches("/login"));
    EXPECT_FALSE(terminal->container.read(activeEmployeeProvider)->current());
    EXPECT_FALSE(storedToken());
}

TEST_F(SettingsPageUi, BackButtonUnlessOpenedFromTheSideNavigation) {
    openSettings("en", "/settings?source=sidebar");
    auto* bar = settings()->findChild<PosTopbar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->offersBack());
    go(QStringLiteral("/settings"));
    ASSERT_TRUE(waitUntil([&] {
        auto* page = settings();
        auto* top = page ? page->findChild<PosTopbar*>() : nullptr;
        return top && top->offersBack();
    }));
    EXPECT_EQ(settings()->findChild<PosTopbar*>()->titleLabel()->text(), "Settings");
}

TEST_F(SettingsPageUi, CatalogueButtonStandsBesideTheTextFrom620Pixels) {
    openSettings();
    struct Case {
        int windowWidth;
        bool beside;
    };
    for (const Case& c : {Case{1280, true}, Case{560, false}}) {
        terminal->window.resize(c.windowWidth, 720);
        auto* button = control<AppButton>(QStringLiteral("refresh-catalog-button"));
        ASSERT_NE(button, nullptr);
        QWidget* panel = button->parentWidget();
        ASSERT_TRUE(waitUntil([&] {
            QApplication::processEvents();
            return (panel->width() >= SettingsPage::catalogRowWidth) == c.beside &&
                   button->expands() != c.beside;
        })) << c.windowWidth
            << " panel " << panel->width();
    }
}

// Writes the settings page in both languages at 1280x720 to TPOS_SCREENSHOT_DIR.
TEST_F(SettingsPageUi, Screenshots) {
    const QString folder = screenshotFolder();
    const ScopedAppTheme theme;
    signInOnAnEarlierRun();
    for (const char* language : {"ar", "en"}) {
        start({}, [language](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
        });
        ASSERT_TRUE(reaches("/employee-selection"));
        openAsManagerAgain();
        terminal->window.resize(1280, 720);
        go(QStringLiteral("/settings?source=sidebar"));
        ASSERT_NE(settings(), nullptr);
        EXPECT_TRUE(waitForAStillFrame(&terminal->window));
        const QString file =
            QDir(folder).filePath(QStringLiteral("settings_%1.png").arg(QString::fromLatin1(language)));
        EXPECT_TRUE(terminal->window.grab().save(file)) << file.toStdString();
    }
}

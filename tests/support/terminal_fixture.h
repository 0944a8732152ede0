#pragma once

#include "app/tarvelo_pos_app.h"
#include "core/api/api_client.h"
#include "core/localization/locale_notifier.h"
#include "core/offline/memory_offline_store.h"
#include "core/storage/app_storage.h"
#include "core/sync/connectivity_monitor.h"
#include "features/auth/application/login_controller.h"
#include "features/cart/application/cart_controller.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "features/register/data/pos_bootstrap_repository.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/startup/presentation/splash_page.h"
#include "shared/ui/router/router_view.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"
#include "support/root_view_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMainWindow>

namespace tpos_terminal {
using namespace tpos;
const QString contextPath = QStringLiteral("/api/pos/context");

// One run of the program: its services and its window.
struct Terminal {
    ProviderContainer container;
    QMainWindow window;
    TarveloPosApp* root = nullptr;
};

// An answer of the real route, for scripting the answers that come after it.
inline BackofficeReply routeAnswers() {
    BackofficeReply reply;
    reply.status = 0;
    return reply;
}

// The program started on the demo store of the test back-office, with its stored data kept across
// runs as on disk. `start` opens the window at "/" as the program does.
class TerminalFixture : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        backoffice->seedDemoStore();
    }
    void TearDown() override {
        terminal.reset();
        ApiClient::setUnauthorizedHandler(nullptr);
    }

    void install(ProviderContainer& providers, const QString& baseUrl) {
        disableUpdateChecks(providers);
        providers.overrideWith(offlineStoreProvider, store);
        providers.overrideWith(secureStoreProvider, secure);
        providers.overrideWith(preferencesStoreProvider, preferences);
        providers.overrideWith<ConnectivityMonitor>(connectivityProvider, connectivity);
        std::shared_ptr<ApiClient> api(makeClient(baseUrl));
        std::shared_ptr<AppStorage> storage = providers.read(appStorageProvider);
        api->setTokenReader([storage]() { return storage->getSecureString(QStringLiteral("auth_token")); });
        providers.overrideWith(apiClientProvider, api);
    }
    static void signIn(ProviderContainer& providers) {
        await(providers.read(loginControllerProvider)
                  ->signIn(QString::fromLatin1(TestBackoffice::demoPassword), QStringLiteral("50001234"),
                           [](LoginProgress) {}));
    }
    // The register-context reload that sign-in starts, finished: its answer must not land on a
    // context a test changes afterwards.
    static void settleContextLoads(ProviderContainer& providers) {
        const std::shared_ptr<PosBootstrapController> context =
            providers.read(posBootstrapControllerProvider);
        // Also the server's copy that follows a stored one: nothing writes the context after this.
        ASSERT_TRUE(waitUntil([&] { return !context->state().isLoading() && !context->reloading(); }));
    }
    // The demo account signed in on an earlier run of the program, and the terminal linked to
    // register REG-1 as the register set-up leaves it: the device known to the store, the context
    // stored with it.
    void signInOnAnEarlierRun() {
        ProviderContainer earlier;
        install(earlier, backoffice->baseUrl());
        signIn(earlier);
        settleContextLoads(earlier);
        const std::shared_ptr<PosBootstrapRepository> repository =
            earlier.read(posBootstrapRepositoryProvider);
        BackofficeJson device = BackofficeJson::object();
        device["id"] = 71;
        device["device_code"] = toStdString(await(repository->deviceCode()));
        device["register_id"] = 11;
        backoffice->state().devices = BackofficeJson::array({device});
        await(repository->load());
        backoffice->clearRequests();
    }

    // Starts the program again over the stored data; `before` runs on its services before the window
    // opens. The splash page's texts from then on are collected in `messages`.
    void start(const QString& baseUrl = {}, const std::function<void(ProviderContainer&)>& before = {}) {
        terminal.reset();
        messages.clear();
        terminal = std::make_unique<Terminal>();
        install(terminal->container, baseUrl.isEmpty() ? backoffice->baseUrl() : baseUrl);
        if (before) before(terminal->container);
        terminal->window.resize(1280, 800);
        terminal->root = new TarveloPosApp(terminal->container, &terminal->window);
        terminal->window.setCentralWidget(terminal->root);
        terminal->root->router()->setTransitionsEnabled(false);
        if (SplashPage* page = splash()) {
            messages << page->message();
            QObject::connect(page, &SplashPage::messageChanged,
                             [this](const QString& text) { messages << text; });
        }
        terminal->window.show();
    }

    QString location() const { return terminal->root->router()->location(); }
    bool reaches(const char* path) {
        return waitUntil([&] { return location() == QLatin1String(path); }, 15000);
    }
    SplashPage* splash() const { return qobject_cast<SplashPage*>(terminal->root->router()->currentPage()); }
    QString shownError() const {
        auto* text = splash() ? splash()->findChild<QLabel*>(QStringLiteral("AppErrorMessage")) : nullptr;
        return text ? text->text() : QString();
    }
    bool showsError(const QString& text) {
        return waitUntil([&] { return shownError() == text; }, 15000);
    }
    void retry() {
        auto* button = splash()->findChild<QAbstractButton*>(QStringLiteral("AppErrorRetry"));
        ASSERT_NE(button, nullptr);
        button->click();
    }
    std::optional<QString> storedToken() { return await(secure->read(QStringLiteral("auth_token"))); }
    qsizetype requestsTo(const char* path) const {
        return backoffice->requestsTo(QString::fromLatin1(path)).size();
    }
    void changeStoredContext(const std::function<void(Json&)>& change) {
        Json record =
            await(store->get(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey)).value();
        change(record);
        await(store->put(PosBootstrapRepository::collection, PosBootstrapRepository::activeKey, record));
    }

    std::shared_ptr<OfflineStore> store = std::make_shared<MemoryOfflineStore>();
    std::shared_ptr<SecureStore> secure = std::make_shared<MemorySecureStore>();
    std::shared_ptr<PreferencesStore> preferences = std::make_shared<MemoryPreferencesStore>();
    std::shared_ptr<ManualConnectivityMonitor> connectivity =
        std::make_shared<ManualConnectivityMonitor>(true);
    std::unique_ptr<Terminal> terminal;
    QStringList messages;
};
} // namespace tpos_terminal

using tpos_terminal::contextPath;
using tpos_terminal::routeAnswers;
using tpos_terminal::Terminal;
using tpos_terminal::TerminalFixture;

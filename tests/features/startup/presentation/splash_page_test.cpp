#include "app/tarvelo_pos_app.h"
#include "core/api/api_client.h"
#include "core/localization/locale_notifier.h"
#include "core/offline/memory_offline_store.h"
#include "core/storage/app_storage.h"
#include "core/sync/connectivity_monitor.h"
#include "features/auth/application/login_controller.h"
#include "features/auth/presentation/login_page.h"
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

using namespace tpos;

namespace {
const QString contextPath = QStringLiteral("/api/pos/context");

// One run of the program: its services and its window.
struct SplashTerminal {
    ProviderContainer container;
    QMainWindow window;
    TarveloPosApp* root = nullptr;
};

// An answer of the real route, for scripting the answers that come after it.
BackofficeReply routeAnswers() {
    BackofficeReply reply;
    reply.status = 0;
    return reply;
}
} // namespace

// The program started on the demo store of the test back-office, with its stored data kept across
// runs as on disk.
class SplashPageUi : public BackofficeFixture {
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
        ASSERT_TRUE(waitUntil([&] { return !context->state().isLoading(); }));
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
        terminal = std::make_unique<SplashTerminal>();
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
    std::unique_ptr<SplashTerminal> terminal;
    QStringList messages;
};

TEST_F(SplashPageUi, AFreshTerminalGoesOnToTheSignInPageInArabic) {
    start();
    EXPECT_EQ(location(), "/splash") << "/ leads to the start-up screen";
    ASSERT_TRUE(reaches("/login"));
    auto* login = qobject_cast<LoginPage*>(terminal->root->router()->currentPage());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(messages, QStringList{QStringLiteral("جار التحميل")}) << "only the default loading text";
    EXPECT_EQ(requestsTo("/api/pos/context"), 0) << "no session: no context to confirm";
}

TEST_F(SplashPageUi, ASignedInTerminalRestoresItsCartAndShiftAndOpensTheStaffSelection) {
    signInOnAnEarlierRun();
    ShiftState open;
    open.shiftId = QStringLiteral("77");
    open.openedAt = UtcTime::fromMillis(1765700000000);
    await(store->put(ShiftStatusController::currentCollection, ShiftStatusController::currentKey,
                     open.toJson()));
    await(
        store->put(QStringLiteral("carts"), QStringLiteral("active"), Json::parse(R"({"session_id": "cart-1",
        "items": [{"product_id": "31", "name": "Coffee", "unit_price_fils": 750, "quantity": 2}]})")));

    start();
    ASSERT_TRUE(reaches("/employee-selection"));
    EXPECT_EQ(messages,
              (QStringList{QStringLiteral("جار التحميل"), QStringLiteral("جاري تحميل بيانات نقطة البيع..."),
                           QStringLiteral("جاري فتح شاشة الموظفين...")}));
    EXPECT_EQ(requestsTo("/api/pos/context"), 2) << "the session check, then the start-up check";
    EXPECT_EQ(requestsTo("/api/pos/sync/pull"), 1) << "one synchronisation after the check";
    EXPECT_TRUE(storedToken());

    ProviderContainer& providers = terminal->container;
    EXPECT_EQ(providers.read(shiftStatusControllerProvider)->state().shiftId, QStringLiteral("77"));
    const Cart cart = providers.read(cartControllerProvider)->state();
    EXPECT_EQ(cart.sessionId, QStringLiteral("cart-1"));
    EXPECT_EQ(cart.items.size(), 1u);
}

TEST_F(SplashPageUi, AnUnreadableSavedCartNeitherStopsTheStartNorTheShiftRestore) {
    signInOnAnEarlierRun();
    await(
        store->put(QStringLiteral("carts"), QStringLiteral("active"), Json::parse(R"({"items": "broken"})")));
    ShiftState open;
    open.shiftId = QStringLiteral("78");
    open.openedAt = UtcTime::fromMillis(1765700000000);
    await(store->put(ShiftStatusController::currentCollection, ShiftStatusController::currentKey,
                     open.toJson()));
    start();
    ASSERT_TRUE(reaches("/employee-selection"));
    EXPECT_TRUE(waitUntil([&] {
        return terminal->container.read(shiftStatusControllerProvider)->state().shiftId ==
               QStringLiteral("78");
    }));
    EXPECT_TRUE(await(store->get(QStringLiteral("carts"), QStringLiteral("active")))) << "kept as it was";
}

TEST_F(SplashPageUi, AnUnreachableServerDoesNotHoldUpTheStart) {
    signInOnAnEarlierRun();
    struct Case {
        const char* why;
        bool connected;
        bool serverDown; // every context check answers 503
        bool nothingListens;
    };
    const Case cases[] = {
        {"the server fails with 503", true, true, false},
        {"the device reports no connection", false, false, false},
        {"nothing listens at the server's address", true, false, true},
    };
    for (const Case& c : cases) {
        backoffice->clearScripts();
        backoffice->clearRequests();
        connectivity->setConnected(c.connected);
        if (c.serverDown)
            backoffice->script("GET", contextPath,
                               TestBackoffice::fail(503, QStringLiteral("down"), QStringLiteral("down")), -1);
        start(c.nothingListens ? closedPortUrl() : QString());
        EXPECT_TRUE(reaches("/employee-selection")) << c.why;
        EXPECT_EQ(requestsTo("/api/pos/sync/pull"), 0) << c.why;
        EXPECT_TRUE(storedToken()) << c.why;
    }
}

TEST_F(SplashPageUi, AnUnusableSessionIsSignedOutAndSentToSignIn) {
    const QString ended = QStringLiteral("Your session ended. Opening sign in...");
    {
        SCOPED_TRACE("the server refuses the context for the sign-in");
        signInOnAnEarlierRun();
        backoffice->script("GET", contextPath, routeAnswers()); // the session check passes
        backoffice->script(
            "GET", contextPath,
            TestBackoffice::fail(403, QStringLiteral("forbidden"), QStringLiteral("Unauthorized register")));
        start({}, [](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QStringLiteral("en")));
        });
        ASSERT_TRUE(reaches("/login"));
        EXPECT_TRUE(messages.contains(ended)) << messages.join(" | ").toStdString();
        EXPECT_FALSE(storedToken());
        EXPECT_FALSE(terminal->container.read(apiClientProvider)->authToken());
    }
    {
        SCOPED_TRACE("signed in during this run, with a stored context that fails its checks");
        start({}, [this](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QStringLiteral("en")));
            signIn(providers);
            settleContextLoads(providers);
            changeStoredContext([](Json& record) { record["_cached_at"] = "2099-01-01T00:00:00.000Z"; });
        });
        ASSERT_TRUE(reaches("/login"));
        EXPECT_TRUE(messages.contains(ended)) << messages.join(" | ").toStdString();
        EXPECT_FALSE(storedToken());
    }
}

TEST_F(SplashPageUi, OtherFailuresStayOnScreenUntilRetrySucceeds) {
    signInOnAnEarlierRun();
    const QString refusal = QStringLiteral("Register disabled by the store");
    struct Case {
        const char* why;
        bool sessionCheckPasses;
    };
    for (const Case& c : {Case{"the session check fails", false}, Case{"the start-up check fails", true}}) {
        backoffice->clearScripts();
        if (c.sessionCheckPasses) backoffice->script("GET", contextPath, routeAnswers());
        backoffice->script("GET", contextPath,
                           TestBackoffice::fail(403, QStringLiteral("forbidden"), refusal));
        start();
        ASSERT_TRUE(showsError(refusal)) << c.why;
        EXPECT_EQ(location(), "/splash") << c.why;
        QTest::qWait(50);
        EXPECT_EQ(location(), "/splash") << c.why << ": the panel waits for the user";
        EXPECT_TRUE(storedToken()) << c.why << ": not signed out";
        retry();
        EXPECT_TRUE(reaches("/employee-selection")) << c.why;
    }
}

TEST_F(SplashPageUi, AContextWithoutARegisterShowsTheCheckInTheScreensLanguage) {
    signInOnAnEarlierRun();
    changeStoredContext([](Json& record) {
        record["register"]["id"] = "null";
        record["register"]["code"] = " ";
    });
    // The server is down, so only the terminal's own check can stop the start.
    start(closedPortUrl());
    const QString arabic = QStringLiteral("يجب اختيار صندوق/كاشير قبل البيع.");
    ASSERT_TRUE(showsError(arabic));
    retry();
    EXPECT_EQ(shownError(), QString()) << "the check runs again";
    EXPECT_TRUE(showsError(arabic)) << "and finds the same context";

    terminal->container.read(localeStateProvider)->setLocale(QLocale(QStringLiteral("en")));
    EXPECT_TRUE(showsError(QStringLiteral("A register/cashier must be selected before selling.")));
    EXPECT_EQ(location(), "/splash");
}

// Writes the start-up screen while it loads and with its error panel to TPOS_SCREENSHOT_DIR (docs/
// when run by hand).
TEST_F(SplashPageUi, Screenshots) {
    const QString folder = screenshotFolder();
    const ScopedAppTheme theme;
    signInOnAnEarlierRun();
    BackofficeReply slow = routeAnswers();
    slow.delayMs = 3000;
    backoffice->script("GET", contextPath, routeAnswers());
    backoffice->script("GET", contextPath, slow);
    start();
    ASSERT_TRUE(
        waitUntil([&] { return splash() && splash()->message().startsWith(QStringLiteral("جاري تحميل")); }));
    QTest::qWait(400); // the page's fade-in has ended
    EXPECT_TRUE(terminal->window.grab().save(QDir(folder).filePath(QStringLiteral("splash_ar_loading.png"))));
    ASSERT_TRUE(reaches("/employee-selection"));

    changeStoredContext([](Json& record) {
        record["register"]["id"] = "null";
        record["register"]["code"] = " ";
    });
    for (const char* language : {"ar", "en"}) {
        start(closedPortUrl(), [language](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
        });
        ASSERT_TRUE(waitUntil([&] { return !shownError().isEmpty(); }, 15000)) << language;
        QTest::qWait(400);
        const QString file =
            QDir(folder).filePath(QStringLiteral("splash_%1_error.png").arg(QString::fromLatin1(language)));
        EXPECT_TRUE(terminal->window.grab().save(file)) << file.toStdString();
    }
}

#include "features/auth/presentation/login_page.h"
#include "support/terminal_fixture.h"

using namespace tpos;

using SplashPageUi = TerminalFixture;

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
    // The stored copy serves at once; the server's copy follows once, not again for every reader.
    settleContextLoads(terminal->container);
    EXPECT_EQ(requestsTo("/api/pos/bootstrap"), 1);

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
        SCOPED_TRACE("signed in during this run, with a stored context that names no store");
        start({}, [this](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QStringLiteral("en")));
            signIn(providers);
            settleContextLoads(providers);
            changeStoredContext([](Json& record) { record["store"] = Json::object(); });
        });
        ASSERT_TRUE(reaches("/login"));
        EXPECT_TRUE(messages.contains(ended)) << messages.join(" | ").toStdString();
        EXPECT_FALSE(storedToken());
    }
}

// A stored copy that only fails the checks for working without the server (its saving time after
// the clock was turned back, offline sales not allowed) never signs the terminal out: online the
// server confirms it and the start goes on; offline the start waits with a retry.
TEST_F(SplashPageUi, OfflineOnlyChecksNeverSignTheTerminalOut) {
    signInOnAnEarlierRun();
    changeStoredContext([](Json& record) { record["_cached_at"] = "2099-01-01T00:00:00.000Z"; });
    start();
    ASSERT_TRUE(reaches("/employee-selection"));
    EXPECT_TRUE(storedToken());
    EXPECT_EQ(requestsTo("/api/pos/sync/pull"), 1) << "confirmed, then synchronised";
    // The staff selection loads the context; the copy below is the one that run left behind.
    settleContextLoads(terminal->container);
    backoffice->clearRequests();

    changeStoredContext([](Json& record) {
        record["_cached_at"] = "2026-01-01T00:00:00.000Z";
        record["offline_settings"]["allow_offline_sales"] = false;
    });
    connectivity->setConnected(false);
    start({}, [](ProviderContainer& providers) {
        providers.read(localeStateProvider)->setLocale(QLocale(QStringLiteral("en")));
    });
    ASSERT_TRUE(showsError(QStringLiteral("Selling without a connection is not allowed on this terminal.")));
    // Nothing of the start may fetch the context and store the server's copy over the one it judges
    // (restoring the shift used to, racing the check).
    EXPECT_EQ(requestsTo("/api/pos/bootstrap"), 0);
    EXPECT_TRUE(storedToken());
    connectivity->setConnected(true);
    retry();
    EXPECT_TRUE(reaches("/employee-selection")) << "with the connection back, retry confirms it";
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
        const qsizetype checks = requestsTo("/api/pos/context");
        // Once nothing moves on screen any more, nothing was started behind the user's back.
        EXPECT_TRUE(waitForAStillFrame(&terminal->window)) << c.why;
        EXPECT_EQ(location(), "/splash") << c.why << ": the panel waits for the user";
        EXPECT_EQ(shownError(), refusal) << c.why;
        EXPECT_EQ(requestsTo("/api/pos/context"), checks) << c.why << ": no retry of its own";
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
    ASSERT_TRUE(waitForAStillFrame(&terminal->window)) << "the page's fade-in ends";
    EXPECT_TRUE(terminal->window.grab().save(QDir(folder).filePath(QStringLiteral("splash_ar_loading.png"))));
    ASSERT_TRUE(reaches("/employee-selection"));
    settleContextLoads(terminal->container);

    changeStoredContext([](Json& record) {
        record["register"]["id"] = "null";
        record["register"]["code"] = " ";
    });
    for (const char* language : {"ar", "en"}) {
        start(closedPortUrl(), [language](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
        });
        ASSERT_TRUE(waitUntil([&] { return !shownError().isEmpty(); }, 15000)) << language;
        ASSERT_TRUE(waitForAStillFrame(&terminal->window)) << language;
        const QString file =
            QDir(folder).filePath(QStringLiteral("splash_%1_error.png").arg(QString::fromLatin1(language)));
        EXPECT_TRUE(terminal->window.grab().save(file)) << file.toStdString();
    }
}

#include "core/localization/ui_language.h"
#include "core/utils/state_notifier.h"
#include "shared/ui/router/access_gate.h"
#include "shared/ui/router/employee_permission_gate.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/widget_language.h"
#include "support/async_test.h"
#include "support/root_view_support.h"

#include <qcorotimer.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tpos;

namespace {
// Lets queued calls and deferred deletions run.
void settleRouter() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QWidget* labelPage(const QString& name, QWidget* parent) {
    auto* page = new QLabel(name, parent);
    page->setObjectName(name);
    return page;
}

PageBuilder namedPage(const QString& name) {
    return [name](const RouteMatch&, QWidget* parent) { return labelPage(name, parent); };
}

// What the employee-permission check answers; changing it emits `changed` like a state holder.
class PermissionState : public StateNotifier<AsyncValue<bool>> {
public:
    PermissionState() : StateNotifier(AsyncValue<bool>::loading()) {}
    void set(AsyncValue<bool> value) { setState(std::move(value)); }
};

QString shownName(const RouterView& router) {
    return router.currentPage() ? router.currentPage()->objectName() : QString();
}
} // namespace

TEST(RouterViewUi, GoReplacesTheStackAndPushedPagesPopBack) {
    const RouteTable table({RouteDefinition::redirect("/", "/home"),
                            RouteDefinition::page("/home", namedPage("home")),
                            RouteDefinition::pageWithoutTransition("/invoices", namedPage("invoices"))});
    RouterView router(table);
    router.setTransitionsEnabled(false);
    router.go("/");
    EXPECT_EQ(router.location(), "/home");
    QPointer<QWidget> home = router.currentPage();

    auto* detail = new QLabel("detail");
    detail->setObjectName("detail");
    router.push(detail);
    EXPECT_EQ(shownName(router), "detail");
    EXPECT_TRUE(router.canPop());
    router.pop();
    EXPECT_EQ(shownName(router), "home");
    EXPECT_FALSE(router.canPop()) << "the route's own page is not popped";

    router.push(new QLabel("another detail"));
    router.go("/invoices?source=sidebar");
    settleRouter();
    EXPECT_EQ(router.location(), "/invoices?source=sidebar");
    EXPECT_EQ(shownName(router), "invoices");
    EXPECT_FALSE(router.canPop()) << "navigating replaces the pushed pages too";
    EXPECT_TRUE(home.isNull()) << "replaced pages are deleted";
}

TEST(RouterViewUi, UnknownLocationShowsPageNotFoundWithAHomeButton) {
    const RouteTable table(
        {RouteDefinition::redirect("/", "/splash"), RouteDefinition::page("/splash", namedPage("splash"))});
    RouterView router(table);
    router.setTransitionsEnabled(false);
    router.go("/unknown");
    ASSERT_EQ(shownName(router), "PageNotFound");
    EXPECT_EQ(router.location(), "/unknown");
    auto* message = router.currentPage()->findChild<QLabel*>("PageNotFoundMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().contains("/unknown")) << "the page names the unmatched location";
    auto* home = router.currentPage()->findChild<QPushButton*>("PageNotFoundHome");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->text(), QStringLiteral("العودة إلى البداية")) << "in the screen's language";
    WidgetLanguage::apply(&router, QStringLiteral("en"));
    router.go("/unknown");
    home = router.currentPage()->findChild<QPushButton*>("PageNotFoundHome");
    EXPECT_EQ(home->text(), "Back to start");
    EXPECT_EQ(router.currentPage()->findChild<QLabel*>("PageNotFoundTitle")->text(), "Page not found");
    home->click();
    settleRouter();
    EXPECT_EQ(router.location(), "/splash") << "the way back goes to / and so to the splash page";
}

TEST(RouterViewUi, NavigateAfterTheFrameIsDroppedWhenThePageIsGone) {
    const RouteTable table({RouteDefinition::page("/a", namedPage("a")),
                            RouteDefinition::page("/b", namedPage("b")),
                            RouteDefinition::page("/c", namedPage("c"))});
    RouterView router(table);
    router.setTransitionsEnabled(false);
    router.go("/a");
    RouterView::goAfterFrame(router.currentPage(), "/b");
    EXPECT_EQ(router.location(), "/a") << "not before the frame";
    settleRouter();
    EXPECT_EQ(router.location(), "/b");

    // Page b asks to go to /c, but is replaced by /a before its call runs.
    RouterView::goAfterFrame(router.currentPage(), "/c");
    router.go("/a");
    settleRouter();
    EXPECT_EQ(router.location(), "/a") << "a request from a page that is gone does nothing";

    // A page still being built (not yet inside the router) may ask too.
    QWidget* orphan = new QWidget;
    RouterView::goAfterFrame(orphan, "/c");
    settleRouter();
    EXPECT_EQ(router.location(), "/a") << "a widget outside any router navigates nowhere";
    delete orphan;
}

TEST(RouterViewUi, GateRedirectsAfterTheFrameWithTheEncodedReturnLocation) {
    bool ready = false;
    const RouteTable table({
        RouteDefinition::page("/pos/retail",
                              [&ready](const RouteMatch& match, QWidget* parent) -> QWidget* {
                                  const QString back = match.matchedPath;
                                  return new AccessGate(
                                      [&ready, back] {
                                          return ready ? GateDecision::show()
                                                       : GateDecision::redirect(RouteLocation::withQuery(
                                                             "/register", "returnTo", back));
                                      },
                                      [](QWidget* p) { return labelPage("retail", p); }, parent);
                              }),
        RouteDefinition::page("/register", namedPage("register")),
    });
    RouterView router(table);
    router.setTransitionsEnabled(false);
    router.go("/pos/retail?tab=2");
    EXPECT_EQ(router.location(), "/pos/retail?tab=2") << "the gate waits for the frame";
    settleRouter();
    EXPECT_EQ(router.location(), "/register?returnTo=%2Fpos%2Fretail") << "the return location has no query";

    // After set-up the register screen goes back to its returnTo.
    ready = true;
    router.go(RouteLocation::parse(router.location()).queryParameter("returnTo"));
    settleRouter();
    auto* gate = qobject_cast<AccessGate*>(router.currentPage());
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->shownKind(), GateDecision::Kind::show);
    EXPECT_EQ(gate->content()->objectName(), "retail");
}

TEST(RouterViewUi, PermissionGateFollowsTheActiveEmployee) {
    PermissionState state;
    int pagesBuilt = 0;
    EmployeePermissionGate gate([&state] { return state.state(); },
                                [&pagesBuilt](QWidget* parent) {
                                    ++pagesBuilt;
                                    return labelPage("cart", parent);
                                });
    gate.watch(&state, &StateNotifierBase::changed);

    struct Step {
        AsyncValue<bool> value;
        GateDecision::Kind shown;
        const char* why;
    };
    const Step steps[] = {
        {AsyncValue<bool>::loading(), GateDecision::Kind::loading, "employee still loading"},
        {AsyncValue<bool>::error("employee store unreadable"), GateDecision::Kind::error, "loading failed"},
        {AsyncValue<bool>::data(false), GateDecision::Kind::denied, "no employee or no permission"},
        {AsyncValue<bool>::data(true), GateDecision::Kind::show, "permission granted"},
        {AsyncValue<bool>::data(true), GateDecision::Kind::show, "same answer again keeps the page"},
        {AsyncValue<bool>::data(false), GateDecision::Kind::denied, "switching to an employee without it"},
    };
    for (const Step& step : steps) {
        state.set(step.value);
        EXPECT_EQ(gate.shownKind(), step.shown) << step.why;
    }
    EXPECT_EQ(pagesBuilt, 1) << "the page is built once while it stays allowed";

    state.set(AsyncValue<bool>::error("employee store unreadable"));
    auto* message = gate.findChild<QLabel*>("AppErrorMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "employee store unreadable");
    EXPECT_EQ(gate.findChild<QAbstractButton*>("AppErrorRetry"), nullptr)
        << "no retry from the permission gate";
}

TEST(RouterViewUi, PermissionDeniedPageSpeaksTheScreensLanguage) {
    struct Case {
        const char* language;
        const char* title;
    };
    for (const Case& c : {Case{"ar", "لا تملك صلاحية الوصول لهذه الصفحة"},
                          Case{"en", "You do not have permission to access this page"}}) {
        QWidget screen;
        WidgetLanguage::apply(&screen, c.language);
        EmployeePermissionGate gate([] { return AsyncValue<bool>::data(false); },
                                    [](QWidget* parent) { return new QWidget(parent); }, &screen);
        auto* title = gate.findChild<QLabel*>("PermissionDeniedTitle");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QString::fromUtf8(c.title));
        // Wrapped or not, every line of the title has room, at a wide and at a narrow width.
        for (const int width : {1024, 400}) {
            screen.resize(width, 720);
            gate.resize(width, 720);
            screen.show();
            QCoreApplication::processEvents();
            EXPECT_GE(title->height(), title->heightForWidth(title->width()))
                << c.language << " at " << width;
            EXPECT_LE(title->width(), 520);
        }
    }
}

// The router's own pages as a person sees them: the refusal card and the unknown page, both
// languages, at the window size and at a narrow width where the texts wrap.
TEST(RouterViewUi, Screenshots) {
    const ScopedAppTheme theme;
    const RouteTable table({RouteDefinition::page("/home", namedPage("home"))});
    for (const char* language : {"ar", "en"}) {
        QWidget window;
        WidgetLanguage::apply(&window, language);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* gate = new EmployeePermissionGate([] { return AsyncValue<bool>::data(false); },
                                                [](QWidget* parent) { return new QWidget(parent); }, &window);
        layout->addWidget(gate);
        window.resize(1280, 720);
        window.show();
        settleRouter();
        EXPECT_TRUE(window.grab().save(screenshotFolder() +
                                       QStringLiteral("/permission_denied_%1.png").arg(language)));
        window.resize(420, 720);
        settleRouter();
        auto* title = gate->findChild<QLabel*>("PermissionDeniedTitle");
        EXPECT_GE(title->height(), title->heightForWidth(title->width())) << language;

        RouterView router(table);
        WidgetLanguage::apply(&router, language);
        router.setTransitionsEnabled(false);
        router.resize(1280, 720);
        router.show();
        router.go("/settings/unknown-page");
        settleRouter();
        EXPECT_TRUE(
            router.grab().save(screenshotFolder() + QStringLiteral("/page_not_found_%1.png").arg(language)));
        router.resize(360, 720);
        settleRouter();
        auto* hint = router.currentPage()->findChild<QLabel*>("PageNotFoundMessage");
        ASSERT_NE(hint, nullptr);
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << language;
    }
}

namespace {
// A page that loads something slow and writes the result into itself.
class SlowPage : public QLabel {
public:
    QCoro::Task<> load(bool* touched) {
        const PageGuard guard(this);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(10);
        co_await timer;
        if (!guard) co_return;
        *touched = true;
        setText("loaded");
    }
};
} // namespace

TEST(PageGuard, StopsACoroutineWhosePageClosedWhileItWaited) {
    bool touched = false;
    auto* page = new SlowPage;
    auto task = page->load(&touched);
    delete page;
    await(std::move(task));
    EXPECT_FALSE(touched) << "the page was gone after the await";

    auto* kept = new SlowPage;
    await(kept->load(&touched));
    EXPECT_TRUE(touched);
    EXPECT_EQ(kept->text(), "loaded");
    delete kept;
}

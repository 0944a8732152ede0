#include "kit_fixture.h"

#include "shared/ui/router/page_guard.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_toast.h"
#include "support/root_view_support.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>

using namespace tpos;
using namespace kit_test;

namespace {
class OverlayHostUi : public ::testing::Test {
protected:
    void TearDown() override {
        AppToast::dismissCurrent();
        settle();
    }
};

// A page that opens a sheet and waits for it, touching itself afterwards only through its guard.
struct SheetCaller {
    bool finished = false;
    bool pageAlive = true;
    std::optional<QVariant> answer;
};

QCoro::Task<> askWithSheet(QWidget* page, SheetCaller* caller, std::optional<double> height) {
    const PageGuard guard(page);
    auto* sheet = new BottomSheet(page, height);
    sheet->setObjectName(QStringLiteral("TestSheet"));
    auto* layout = new QVBoxLayout(sheet);
    auto* choose = new QPushButton(QStringLiteral("Choose"), sheet);
    choose->setObjectName(QStringLiteral("Choose"));
    QObject::connect(choose, &QPushButton::clicked, sheet, [sheet] { sheet->finish(QVariant(42)); });
    layout->addWidget(choose);
    layout->addSpacing(200);
    caller->answer = co_await presentOverlay(sheet);
    caller->pageAlive = static_cast<bool>(guard);
    if (guard) page->setProperty("answered", true);
    caller->finished = true;
}

BottomSheet* openSheet(const QWidget& window) {
    return window.findChild<BottomSheet*>(QStringLiteral("TestSheet"));
}

// A page whose whole area is one button, so that any tap that reaches the page is counted, and a
// caller that asks for a confirmation `rounds` times in a row.
struct TapScene {
    kit_test::KitWindow app;
    QPushButton* page = nullptr;
    int pageTaps = 0;
    int confirmations = 0;
    int answers = 0;

    TapScene() {
        page = new QPushButton(QStringLiteral("Start another sale"), &app.window);
        page->setGeometry(app.window.rect());
        page->show();
        QObject::connect(page, &QPushButton::clicked, [this] { ++pageTaps; });
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&app.window));
    }

    QCoro::Task<> ask(int rounds) {
        const PageGuard guard(page);
        for (int round = 0; round < rounds; ++round) {
            const std::optional<bool> answer = co_await showAppConfirmDialog(
                page, QStringLiteral("Take the payment?"), QStringLiteral("Pay"));
            if (!guard) co_return;
            ++answers;
            if (answer == true) ++confirmations;
        }
    }

    AppDialog* dialog() const { return app.window.findChild<AppDialog*>(QStringLiteral("AppConfirmDialog")); }
    QWindow* screen() { return app.window.windowHandle(); }
    // Where a finger on the centre of `widget` touches the window.
    QPoint centreOf(const QWidget* widget) const {
        return widget->mapTo(&app.window, widget->rect().center());
    }
};

// Sets the system's double-click interval for one test.
class DoubleClickInterval {
public:
    explicit DoubleClickInterval(int millis)
        : _before(QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(millis);
    }
    ~DoubleClickInterval() { restore(); }
    void restore() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(_before); }

private:
    int _before;
};
} // namespace

TEST_F(OverlayHostUi, SheetAnswersOnceAndDismissesWithoutAnAnswer) {
    struct Case {
        const char* why;
        std::function<void(BottomSheet*)> act;
        std::optional<int> answer;
    };
    const Case cases[] = {
        {"chosen", [](BottomSheet* s) { s->findChild<QPushButton*>("Choose")->click(); }, 42},
        {"tap outside",
         [](BottomSheet* s) { QTest::mouseClick(s->barrier(), Qt::LeftButton, {}, QPoint(600, 20)); },
         std::nullopt},
        {"Escape", [](BottomSheet* s) { QTest::keyClick(s, Qt::Key_Escape); }, std::nullopt},
        {"dragged down",
         [](BottomSheet* s) {
             const QPoint start(s->width() / 2, 5);
             QTest::mousePress(s, Qt::LeftButton, {}, start);
             QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, 150)),
                              s->mapToGlobal(QPointF(start + QPoint(0, 150))), Qt::LeftButton, Qt::LeftButton,
                              {});
             QApplication::sendEvent(s, &move);
             QTest::mouseRelease(s, Qt::LeftButton, {}, start + QPoint(0, 150));
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        KitWindow app;
        auto* page = new QWidget(&app.window);
        SheetCaller caller;
        auto task = askWithSheet(page, &caller, std::nullopt);
        settle();
        BottomSheet* sheet = openSheet(app.window);
        ASSERT_NE(sheet, nullptr) << c.why;
        EXPECT_TRUE(OverlayHost::isModalOpen(page)) << c.why;
        EXPECT_EQ(sheet->geometry().bottom(), app.window.height() - 1) << "sits on the bottom edge";
        c.act(sheet);
        EXPECT_TRUE(waitUntil([&] { return caller.finished; })) << c.why;
        EXPECT_EQ(caller.answer.has_value(), c.answer.has_value()) << c.why;
        if (c.answer && caller.answer) EXPECT_EQ(caller.answer->toInt(), *c.answer) << c.why;
        settle();
        EXPECT_EQ(openSheet(app.window), nullptr) << c.why << ": the sheet is gone";
        EXPECT_FALSE(OverlayHost::isModalOpen(page)) << c.why;
    }
}

TEST_F(OverlayHostUi, ASmallDragSnapsBackAndANonDismissibleSheetStays) {
    KitWindow app;
    auto* page = new QWidget(&app.window);
    SheetCaller caller;
    auto task = askWithSheet(page, &caller, std::nullopt);
    settle();
    BottomSheet* sheet = openSheet(app.window);
    ASSERT_NE(sheet, nullptr);
    const QRect placed = sheet->geometry();
    QTest::mousePress(sheet, Qt::LeftButton, {}, QPoint(100, 5));
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, QPoint(100, 25));
    settle();
    EXPECT_EQ(sheet->geometry(), placed);
    sheet->setDismissible(false);
    QTest::mouseClick(sheet->barrier(), Qt::LeftButton, {}, QPoint(600, 20));
    QTest::keyClick(sheet, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(caller.finished) << "only its own action closes it";
    sheet->findChild<QPushButton*>("Choose")->click();
    EXPECT_TRUE(waitUntil([&] { return caller.finished; }));
}

// The page under an open sheet is closed (the cashier navigated, the employee was signed out):
// the waiting coroutine resumes with no answer and sees that its page is gone.
TEST_F(OverlayHostUi, ASheetAwaitedWhileItsPageIsClosed) {
    KitWindow app;
    auto* page = new QWidget(&app.window);
    SheetCaller caller;
    auto task = askWithSheet(page, &caller, 0.9);
    settle();
    QPointer<BottomSheet> sheet = openSheet(app.window);
    ASSERT_NE(sheet, nullptr);
    delete page;
    EXPECT_TRUE(waitUntil([&] { return caller.finished; }));
    EXPECT_FALSE(caller.answer.has_value());
    EXPECT_FALSE(caller.pageAlive);
    settle();
    EXPECT_TRUE(sheet.isNull()) << "the sheet went with its page";
    EXPECT_EQ(app.overlay()->topPanel(), nullptr);
}

TEST_F(OverlayHostUi, TallSheetsTakeTheirShareOfTheHeight) {
    for (double factor : {0.9, 0.96}) {
        KitWindow app("ar", 1280, 720);
        auto* page = new QWidget(&app.window);
        SheetCaller caller;
        auto task = askWithSheet(page, &caller, factor);
        settle();
        BottomSheet* sheet = openSheet(app.window);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->height(), qRound(720 * factor)) << factor;
        EXPECT_EQ(sheet->width(), 1280);
        app.window.resize(1000, 600);
        settle();
        EXPECT_EQ(sheet->height(), qRound(600 * factor)) << "follows the window";
        sheet->dismiss();
        EXPECT_TRUE(waitUntil([&] { return caller.finished; }));
    }
}

// A sheet as tall as its content grows with it when a line of its content, inside a column of its
// own, takes a second line, and it grows at once: the content under the line stays whole. (A sheet
// measured before the column had laid out its longer line stayed as tall as before, so its last row
// was cut.)
TEST_F(OverlayHostUi, ASheetGrowsAtOnceWithALineOfItsContentThatWraps) {
    KitWindow app("ar", 1280, 720);
    auto* page = new QWidget(&app.window);
    auto* sheet = new BottomSheet(page);
    sheet->setTallestShare(1.0);
    auto* outer = new QHBoxLayout(sheet);
    auto* column = new QWidget(sheet);
    column->setMaximumWidth(472);
    outer->addWidget(column);
    auto* layout = new QVBoxLayout(column);
    auto* line = new QLabel(column);
    line->setWordWrap(true);
    layout->addWidget(line);
    auto* last = new QPushButton(QStringLiteral("0"), column);
    last->setFixedHeight(300);
    layout->addWidget(last);
    auto answer = presentOverlay(sheet);
    settle();
    const int before = sheet->height();

    line->setText(
        QString(QStringLiteral("تم إيقاف إدخال رمز PIN مؤقتاً بسبب محاولات خاطئة متكررة. ")).repeated(4));
    sheet->place();
    EXPECT_GE(sheet->height(), sheet->heightForWidth(sheet->width())) << "measured with the longer line";
    EXPECT_GT(sheet->height(), before);
    settle();
    EXPECT_EQ(last->visibleRegion(), QRegion(last->rect())) << "the last row is whole";
    sheet->dismiss();
}

// Toasts stay above a sheet opened after them; a dialog comes above a sheet.
TEST_F(OverlayHostUi, StackingOfToastsDialogsAndSheets) {
    KitWindow app;
    auto* page = new QWidget(&app.window);
    AppToast::show(page, QStringLiteral("Saved"), ToastKind::success);
    SheetCaller caller;
    auto task = askWithSheet(page, &caller, std::nullopt);
    settle();
    BottomSheet* sheet = openSheet(app.window);
    ASSERT_NE(sheet, nullptr);
    const QWidgetList children = [&] {
        QWidgetList list;
        for (QObject* child : app.window.children())
            if (auto* w = qobject_cast<QWidget*>(child)) list << w;
        return list;
    }();
    EXPECT_GT(children.indexOf(AppToast::current()), children.indexOf(sheet->barrier())) << "toast on top";

    std::optional<bool> confirmed;
    bool answered = false;
    auto confirm = [&]() -> QCoro::Task<> {
        confirmed = co_await showAppConfirmDialog(page, QStringLiteral("Delete?"), QStringLiteral("Delete"));
        answered = true;
    };
    auto dialogTask = confirm();
    settle();
    auto* dialog = app.window.findChild<AppDialog*>(QStringLiteral("AppConfirmDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(app.overlay()->topPanel(), dialog);
    QTest::mouseClick(dialog->barrier(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_FALSE(confirmed.has_value()) << "a tap outside answers nothing";
    EXPECT_EQ(app.overlay()->topPanel(), sheet) << "the sheet below stays open";
    sheet->dismiss();
    EXPECT_TRUE(waitUntil([&] { return caller.finished; }));
}

// A cashier double-taps all day. When the first tap closes a panel, the second one of the same
// double tap lands on whatever was under the finger; the overlay layer takes it, and the page only
// gets the cashier's next tap. The taps go through the window, as a finger's do.
TEST_F(OverlayHostUi, TheSecondTapOfADoubleTapThatClosedAPanelNeverReachesThePage) {
    struct Case {
        const char* why;
        std::function<QPoint(TapScene&)> where;
        int confirmations;
    };
    const Case cases[] = {
        {"double tap on Confirm",
         [](TapScene& s) { return s.centreOf(s.dialog()->findChild<QPushButton*>("ConfirmDialogConfirm")); },
         1},
        {"double tap on Cancel",
         [](TapScene& s) { return s.centreOf(s.dialog()->findChild<QPushButton*>("ConfirmDialogCancel")); },
         0},
        {"double tap outside the dialog, which dismisses it", [](TapScene&) { return QPoint(40, 40); }, 0},
    };
    for (const Case& c : cases) {
        TapScene scene;
        auto task = scene.ask(1);
        ASSERT_TRUE(waitUntil([&] { return scene.dialog() != nullptr; })) << c.why;
        const QPoint spot = c.where(scene);
        QTest::mouseDClick(scene.screen(), Qt::LeftButton, {}, spot);
        EXPECT_TRUE(waitUntil([&] { return scene.answers == 1; })) << c.why;
        EXPECT_EQ(scene.confirmations, c.confirmations) << c.why;
        EXPECT_EQ(scene.pageTaps, 0) << c.why << ": the second tap went through to the page";
        QTest::mouseClick(scene.screen(), Qt::LeftButton, {}, spot);
        EXPECT_EQ(scene.pageTaps, 1) << c.why << ": a tap after the double-click interval is the page's";
    }
}

// The same double tap, slower: the caller has resumed and opened its next dialog at the same place
// before the second tap comes. That one must not answer the new dialog unread either.
TEST_F(OverlayHostUi, TheSecondTapDoesNotAnswerTheNextDialog) {
    TapScene scene;
    // QTest puts 500 ms of event time between two clicks; a slow double tap comes within 2 s.
    DoubleClickInterval slow(2000);
    auto task = scene.ask(2);
    ASSERT_TRUE(waitUntil([&] { return scene.dialog() != nullptr; }));
    QPointer<AppDialog> first = scene.dialog();
    const QPoint confirm = scene.centreOf(first->findChild<QPushButton*>("ConfirmDialogConfirm"));
    QTest::mouseClick(scene.screen(), Qt::LeftButton, {}, confirm);
    ASSERT_TRUE(waitUntil([&] { return first.isNull() && scene.dialog() != nullptr; }));
    EXPECT_EQ(scene.confirmations, 1);

    QTest::mouseClick(scene.screen(), Qt::LeftButton, {}, confirm);
    settle();
    EXPECT_EQ(scene.confirmations, 1) << "the second dialog was answered by the first one's double tap";
    ASSERT_NE(scene.dialog(), nullptr);

    slow.restore();
    QTest::mouseClick(scene.screen(), Qt::LeftButton, {}, confirm);
    EXPECT_TRUE(waitUntil([&] { return scene.answers == 2; }));
    EXPECT_EQ(scene.confirmations, 2) << "a deliberate tap later answers it";
    EXPECT_EQ(scene.pageTaps, 0);
}

// The other way round: the first tap opens a dialog and the second lands on it (on its barrier,
// which would dismiss it unread, or on one of its buttons). The dialog stays open for a tap of its own.
TEST_F(OverlayHostUi, TheSecondTapOfADoubleTapThatOpenedADialogLeavesItOpen) {
    struct Case {
        const char* why;
        QPoint at; // where both taps land, in the window
    };
    const Case cases[] = {
        {"on the barrier, outside the dialog", QPoint(40, 40)},
        {"where the dialog's buttons come", QPoint(640, 380)},
    };
    for (const Case& c : cases) {
        TapScene scene;
        std::optional<QCoro::Task<>> asking;
        QObject::connect(scene.page, &QPushButton::clicked, [&] {
            if (!asking) asking.emplace(scene.ask(1));
        });
        QTest::mouseDClick(scene.screen(), Qt::LeftButton, {}, c.at);
        settle();
        EXPECT_EQ(scene.pageTaps, 1) << c.why;
        EXPECT_NE(scene.dialog(), nullptr) << c.why << ": the second tap answered the dialog it opened";
        EXPECT_EQ(scene.answers, 0) << c.why;
        QTest::mouseClick(scene.screen(), Qt::LeftButton, {}, QPoint(40, 40));
        EXPECT_TRUE(waitUntil([&] { return scene.answers == 1; }))
            << c.why << ": a later tap outside dismisses it";
    }
}

// Every kind of panel closes the same way: a sheet's choice double-tapped.
TEST_F(OverlayHostUi, ASheetChosenWithADoubleTapKeepsTheSecondTapFromThePage) {
    TapScene scene;
    SheetCaller caller;
    auto task = askWithSheet(scene.page, &caller, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return openSheet(scene.app.window) != nullptr; }));
    const QPoint choose = scene.centreOf(openSheet(scene.app.window)->findChild<QPushButton*>("Choose"));
    QTest::mouseDClick(scene.screen(), Qt::LeftButton, {}, choose);
    EXPECT_TRUE(waitUntil([&] { return caller.finished; }));
    EXPECT_EQ(caller.answer.value_or(QVariant()).toInt(), 42);
    EXPECT_EQ(scene.pageTaps, 0);
}

#include "kit_fixture.h"

#include "shared/ui/router/page_guard.h"
#include "shared/ui/widgets/app_confirm_dialog.h"
#include "shared/ui/widgets/app_dialog.h"
#include "shared/ui/widgets/app_message_bar.h"
#include "shared/ui/widgets/app_toast.h"
#include "support/root_view_support.h"

#include <QPushButton>
#include <QTest>

using namespace tpos;
using namespace kit_test;

namespace {
class OverlayHostUi : public ::testing::Test {
protected:
    void TearDown() override {
        AppToast::dismissCurrent();
        AppMessageBar::dismissCurrent();
        AppMessageBar::setDurationMillis(AppMessageBar::defaultDurationMillis);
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

// The theme draws the bar in the colour its tone reports.
TEST_F(OverlayHostUi, MessageBarIsFilledInItsTone) {
    const ScopedAppTheme theme;
    KitWindow app;
    for (const MessageBarTone tone : {MessageBarTone::success, MessageBarTone::failure,
                                      MessageBarTone::warning, MessageBarTone::neutral}) {
        showMessageBar(app.router, QStringLiteral("Sync: 3 sent"), tone);
        AppMessageBar* bar = AppMessageBar::current();
        ASSERT_NE(bar, nullptr);
        const QImage image = bar->grab().toImage();
        EXPECT_EQ(image.pixelColor(image.width() - 6, image.height() / 2).rgb(),
                  AppMessageBar::colorOf(tone).rgb())
            << int(tone);
    }
    AppMessageBar::dismissCurrent();
}

TEST_F(OverlayHostUi, MessageBarShowsOneAtATimeInItsTone) {
    KitWindow app;
    struct Case {
        MessageBarTone tone;
        QRgb color;
    };
    for (const Case& c :
         {Case{MessageBarTone::success, 0xFF34C759}, Case{MessageBarTone::failure, 0xFFFF3B30},
          Case{MessageBarTone::warning, 0xFFFF9500}, Case{MessageBarTone::neutral, 0xFF48484A}}) {
        QPointer<AppMessageBar> previous = AppMessageBar::current();
        showMessageBar(app.router, QStringLiteral("Sync: 3 sent"), c.tone);
        AppMessageBar* bar = AppMessageBar::current();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(AppMessageBar::colorOf(bar->tone()), QColor::fromRgba(c.color));
        EXPECT_EQ(bar->geometry().bottom(), app.window.height() - 1 - 16) << "at the bottom of the window";
        EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
        if (previous) EXPECT_TRUE(previous->isHidden()) << "the one before went away at once";
    }
    AppMessageBar::setDurationMillis(30);
    showMessageBar(app.router, QStringLiteral("Done"), MessageBarTone::success);
    EXPECT_TRUE(waitUntil([] { return AppMessageBar::current() == nullptr; }));
}

// Toasts and message bars stay above a sheet opened after them; a dialog comes above a sheet.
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

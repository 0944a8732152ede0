#include "shared/ui/widgets/app_toast.h"

#include "support/root_view_support.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace tpos;

namespace {
void settleToasts() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class AppToastUi : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1280, 720);
        window.show();
    }
    void TearDown() override {
        AppToast::dismissCurrent();
        AppToast::setDurationMillis(AppToast::defaultDurationMillis);
        settleToasts();
    }
    QWidget window;
};
} // namespace

// One rule for every caller, which says what its toast reports: a success is green with a tick, a
// refusal or error red with the error mark, a warning orange with the warning mark; the wording
// never decides.
TEST_F(AppToastUi, TheKindGivesColourAndMark) {
    struct Case {
        const char* message;
        ToastKind kind;
        QRgb colour;
        bool errorMark;
        const char* why;
    };
    const Case cases[] = {
        {"Invoice held", ToastKind::success, AppToast::successColor, false, "a success"},
        {"Quantity is not available in local stock", ToastKind::failure, AppToast::errorColor, true,
         "a refusal without any error word"},
        {"You do not have permission to refund invoices.", ToastKind::failure, AppToast::errorColor, true,
         "a refusal"},
        {"Could not print the receipt", ToastKind::failure, AppToast::errorColor, true, "an error"},
        {"Saved here, waiting for synchronisation", ToastKind::warning, AppToast::warningColor, false,
         "a warning"},
        {"3 errors fixed", ToastKind::success, AppToast::successColor, false,
         "an error word in a success changes nothing"},
    };
    for (const Case& c : cases) {
        AppToast::show(&window, QString::fromUtf8(c.message), c.kind);
        AppToast* toast = AppToast::current();
        ASSERT_NE(toast, nullptr) << c.why;
        EXPECT_EQ(toast->kind(), c.kind) << c.why;
        EXPECT_EQ(toast->showsErrorIcon(), c.errorMark) << c.why;
        EXPECT_EQ(toast->background(), QColor::fromRgba(c.colour)) << c.why;
    }
}

// The theme draws the toast: filled in the colour its kind reports, its words in white on it.
TEST_F(AppToastUi, IsFilledInTheColourOfItsKindWithWhiteWords) {
    const ScopedAppTheme theme;
    for (const ToastKind kind : {ToastKind::success, ToastKind::warning, ToastKind::failure}) {
        AppToast::show(&window, QStringLiteral("Invoice held"), kind);
        AppToast* toast = AppToast::current();
        ASSERT_NE(toast, nullptr);
        const QImage image = toast->grab().toImage();
        // Beside the words, clear of the rounded corners.
        EXPECT_EQ(image.pixelColor(image.width() - 6, image.height() / 2).rgb(), toast->background().rgb())
            << int(kind);
        const auto* words = toast->findChild<QLabel*>(QStringLiteral("AppToastText"));
        ASSERT_NE(words, nullptr);
        int white = 0;
        const QRect area = words->geometry();
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                if (qGray(image.pixel(x, y)) > 235) ++white;
        EXPECT_GT(white, 20) << int(kind) << ": the words are drawn in white";
    }
}

TEST_F(AppToastUi, SitsAtTheTopAndLetsClicksThrough) {
    AppToast::show(&window, "Invoice held", ToastKind::success);
    AppToast* toast = AppToast::current();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->parentWidget(), &window);
    EXPECT_EQ(toast->geometry().top(), 14);
    EXPECT_EQ(toast->width(), 520) << "at most 520 wide";
    EXPECT_EQ(toast->x() + toast->width() / 2, window.width() / 2) << "centred";
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    window.resize(400, 600);
    EXPECT_EQ(toast->width(), 400 - 2 * 16) << "16 from each edge on a narrow window";
}

TEST_F(AppToastUi, ANewToastReplacesTheOldAtOnceAndGetsItsFullTime) {
    // Times far apart, so that no stall of a loaded machine blurs them: the first toast has used a
    // second of its minute when the second toast comes, which starts from the whole minute.
    AppToast::setDurationMillis(60'000);
    AppToast::show(&window, "first", ToastKind::success);
    QPointer<AppToast> first = AppToast::current();
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->remainingMillis() <= 59'000; }, 30'000));
    const int firstLeft = first->remainingMillis();
    AppToast::show(&window, "second", ToastKind::success);
    QPointer<AppToast> second = AppToast::current();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible()) << "the first is removed the moment the second shows";
    ASSERT_TRUE(second);
    EXPECT_GT(second->remainingMillis(), firstLeft) << "the second gets its full time";
    settleToasts();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(AppToast::current(), second.data());

    // A toast goes by itself when its time is up.
    AppToast::setDurationMillis(200);
    AppToast::show(&window, "third", ToastKind::success);
    QPointer<AppToast> third = AppToast::current();
    ASSERT_TRUE(third);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return third.isNull();
        },
        30'000))
        << "gone after its own time";
    EXPECT_EQ(AppToast::current(), nullptr);
}

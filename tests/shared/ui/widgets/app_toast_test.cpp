#include "shared/ui/widgets/app_toast.h"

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

TEST_F(AppToastUi, ColourFollowsTheWording) {
    struct Case {
        const char* message;
        bool error;
        const char* why;
    };
    const Case cases[] = {
        {"Could not print the receipt", true, "begins with Could not"},
        {"الطلب تعذر إرساله", true, "holds تعذر anywhere"},
        {"COUPON CODE INVALID", true, "capitals are lower-cased first"},
        {"3 errors while syncing", true, "error inside errors"},
        {"Sync Failed", true, "Failed with a capital F"},
        {"لا يمكن حذف الفاتورة", true, "Arabic phrase of two words"},
        {"fail", false, "the word fail alone is not an error word"},
        {"تم حفظ الفاتورة", false, "a plain success"},
        {"Invoice held", false, "no error word"},
    };
    for (const Case& c : cases) {
        AppToast::show(&window, QString::fromUtf8(c.message));
        AppToast* toast = AppToast::current();
        ASSERT_NE(toast, nullptr) << c.why;
        EXPECT_EQ(toast->showsErrorIcon(), c.error) << c.why;
        EXPECT_EQ(toast->background(),
                  QColor::fromRgba(c.error ? AppToast::errorColor : AppToast::successColor))
            << c.why;
    }
}

TEST_F(AppToastUi, AnExplicitColourKeepsTheIconOfTheWording) {
    AppToast::show(&window, "Saved, error report pending", QColor::fromRgba(0xFF34C759));
    ASSERT_NE(AppToast::current(), nullptr);
    EXPECT_EQ(AppToast::current()->background(), QColor::fromRgba(0xFF34C759));
    EXPECT_TRUE(AppToast::current()->showsErrorIcon());
}

TEST_F(AppToastUi, SitsAtTheTopAndLetsClicksThrough) {
    AppToast::show(&window, "Invoice held");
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
    AppToast::show(&window, "first");
    QPointer<AppToast> first = AppToast::current();
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->remainingMillis() <= 59'000; }, 30'000));
    const int firstLeft = first->remainingMillis();
    AppToast::show(&window, "second");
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
    AppToast::show(&window, "third");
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

#include "features/staff/application/employee_session_controller.h"
#include "features/staff/data/employee_remote_repository.h"
#include "features/register/presentation/register_screen.h"
#include "features/staff/presentation/employee_selection_page.h"
#include "support/terminal_fixture.h"

#include <QPushButton>
#include <QTest>

using namespace tpos;

namespace {
const QString verifyPinPath = QStringLiteral("/api/pos/staff/verify-pin");
const QString incorrectArabic = QStringLiteral("رمز PIN غير صحيح.");
const QString lockArabic = QStringLiteral("تم إيقاف إدخال رمز PIN مؤقتاً");
} // namespace

// Staff entry on the demo store: the staff selection after a start, the PIN sheet, the dashboard.
class StaffEntryUi : public TerminalFixture {
protected:
    // Signed in and linked to REG-1 on an earlier run; this run starts at the staff selection.
    void startAtTheStaffSelection(const char* language = "ar") {
        signInOnAnEarlierRun();
        start({}, [language](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
        });
        ASSERT_TRUE(reaches("/employee-selection"));
    }
    QAbstractButton* card(const char* id) const {
        for (QPushButton* button : terminal->root->findChildren<QPushButton*>(QStringLiteral("EmployeeCard"))) {
            if (button->property("employeeId").toString() == QLatin1String(id) && button->isVisible()) return button;
        }
        return nullptr;
    }
    PinSheet* sheet() const { return terminal->root->findChild<PinSheet*>(); }
    // Taps the employee's card and the PIN's keys, then "Enter POS".
    void enterPin(const char* id, const char* pin) {
        if (!sheet()) {
            ASSERT_TRUE(waitUntil([&] { return card(id) != nullptr; }, 15000)) << "employee " << id;
            card(id)->click();
        }
        ASSERT_NE(sheet(), nullptr);
        for (const char* digit = pin; *digit; ++digit) {
            auto* key = sheet()->findChild<QAbstractButton*>(QStringLiteral("PinKey") + QLatin1Char(*digit));
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->focusPolicy(), Qt::NoFocus);
            key->click();
        }
        sheet()->findChild<QAbstractButton*>(QStringLiteral("PinSheetEnter"))->click();
    }
    // The sheet's error after a verification has ended.
    QString failureShown() {
        EXPECT_TRUE(waitUntil([&] { return sheet() && !sheet()->isVerifying() && sheet()->errorText(); }, 15000));
        return sheet() && sheet()->errorText() ? *sheet()->errorText() : QString();
    }
    std::optional<Employee> activeEmployee() {
        return terminal->container.read(activeEmployeeProvider)->current();
    }
};

TEST_F(StaffEntryUi, TheCashiersPinOpensTheDashboardAndARestartAsksAgain) {
    startAtTheStaffSelection();
    enterPin("52", "1234");
    ASSERT_TRUE(reaches("/dashboard"));
    ASSERT_TRUE(activeEmployee());
    EXPECT_EQ(activeEmployee()->id, "52");
    auto* welcome = terminal->root->findChild<QLabel*>(QStringLiteral("DashboardWelcome"));
    ASSERT_TRUE(waitUntil([&] {
        welcome = terminal->root->findChild<QLabel*>(QStringLiteral("DashboardWelcome"));
        return welcome != nullptr;
    }));
    EXPECT_TRUE(welcome->text().contains(QStringLiteral("أحمد الكاشير")));
    EXPECT_EQ(sheet(), nullptr) << "the sheet closed";

    // The next run opens the staff selection without a new sign-in and asks for a PIN again.
    backoffice->clearRequests();
    start();
    ASSERT_TRUE(reaches("/employee-selection"));
    EXPECT_EQ(requestsTo("/api/auth/login"), 0);
    EXPECT_TRUE(waitUntil([&] { return !activeEmployee(); })) << "arriving ends the earlier employee session";
}

TEST_F(StaffEntryUi, PinEntryKeepsFourDigitsAndClearsAfterAFailure) {
    startAtTheStaffSelection("en");
    ASSERT_TRUE(waitUntil([&] { return card("52") != nullptr; }, 15000));
    card("52")->click();
    ASSERT_NE(sheet(), nullptr);
    auto* enter = sheet()->findChild<QAbstractButton*>(QStringLiteral("PinSheetEnter"));
    for (QChar digit : QStringLiteral("12")) sheet()->typeDigit(digit);
    EXPECT_FALSE(enter->isEnabled()) << "fewer than 4 digits";
    sheet()->backspace();
    sheet()->backspace();
    sheet()->backspace(); // on an empty PIN: nothing
    EXPECT_EQ(sheet()->pin(), "");
    for (QChar digit : QStringLiteral("98765")) sheet()->typeDigit(digit);
    EXPECT_EQ(sheet()->pin(), "9876") << "a fifth digit is ignored";
    EXPECT_TRUE(enter->isEnabled());
    enter->click();
    EXPECT_EQ(failureShown(), "Incorrect PIN");
    EXPECT_EQ(sheet()->pin(), "") << "emptied after a failure";
    sheet()->typeDigit(QLatin1Char('1'));
    EXPECT_FALSE(sheet()->errorText()) << "a key clears the error";
    auto* cancel = sheet()->findChild<QAbstractButton*>(QStringLiteral("PinSheetCancel"));
    cancel->click();
    EXPECT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
    EXPECT_FALSE(activeEmployee());
}

TEST_F(StaffEntryUi, RepeatedWrongPinsOnlineEndInTheLock) {
    startAtTheStaffSelection();
    for (int attempt = 1; attempt <= 4; ++attempt) {
        enterPin("52", "9999");
        EXPECT_EQ(failureShown(), incorrectArabic) << attempt;
    }
    enterPin("52", "9999");
    EXPECT_TRUE(failureShown().startsWith(lockArabic)) << "the fifth failure locks";
    enterPin("52", "1234");
    EXPECT_TRUE(failureShown().startsWith(lockArabic)) << "even the right PIN waits for the lock";
    EXPECT_FALSE(activeEmployee());

    // The server's own refusal (429) reads as the lock too.
    EXPECT_EQ(PinSheet::friendlyError(QStringLiteral("HTTP 429 Too Many Requests"), false),
              "PIN has been temporarily locked after repeated attempts. Try again later.");
    EXPECT_EQ(PinSheet::friendlyError(QStringLiteral("Account Locked"), true),
              QStringLiteral("تم قفل PIN مؤقتًا بعد محاولات متكررة. حاول لاحقًا."));
    EXPECT_EQ(PinSheet::friendlyError(QStringLiteral("Error 422"), false), "Incorrect PIN");
    EXPECT_EQ(PinSheet::friendlyError(QStringLiteral("Exception: no route"), false), "no route");
}

TEST_F(StaffEntryUi, TheServersLockAnswerShowsTheLockText) {
    startAtTheStaffSelection("en");
    backoffice->script("POST", verifyPinPath,
                       TestBackoffice::fail(429, QStringLiteral("too_many_attempts"), QStringLiteral("Slow down")));
    enterPin("52", "1234");
    EXPECT_EQ(failureShown(), "PIN has been temporarily locked after repeated attempts. Try again later.");
    EXPECT_FALSE(activeEmployee());
}

TEST_F(StaffEntryUi, OfflineTheCachedPinDecidesAndRepeatedFailuresLock) {
    backoffice->state().staffListCarriesPinHashes = true;
    startAtTheStaffSelection();
    BackofficeReply dropped;
    dropped.status = 0;
    dropped.drop = true;
    backoffice->script("POST", verifyPinPath, dropped, -1);
    for (int attempt = 1; attempt <= 4; ++attempt) {
        enterPin("52", "1111");
        EXPECT_EQ(failureShown(), incorrectArabic) << attempt;
    }
    enterPin("52", "1111");
    EXPECT_TRUE(failureShown().startsWith(lockArabic));
    EXPECT_FALSE(activeEmployee());
}

TEST_F(StaffEntryUi, ThePinOfferedOfflineStillOpensTheDashboard) {
    backoffice->state().staffListCarriesPinHashes = true;
    startAtTheStaffSelection();
    BackofficeReply dropped;
    dropped.status = 0;
    dropped.drop = true;
    backoffice->script("POST", verifyPinPath, dropped, -1);
    enterPin("52", "1234");
    ASSERT_TRUE(reaches("/dashboard"));
    ASSERT_TRUE(activeEmployee());
    EXPECT_EQ(activeEmployee()->id, "52");
}

// Writes the staff entry screens in both languages at 1280x720 to TPOS_SCREENSHOT_DIR.
TEST_F(StaffEntryUi, Screenshots) {
    const QString folder = screenshotFolder();
    const ScopedAppTheme theme;
    signInOnAnEarlierRun();
    const auto shoot = [&](const QString& name) {
        QTest::qWait(400); // fades and deferred layouts have ended
        const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(terminal->window.grab().save(file)) << file.toStdString();
    };
    for (const char* language : {"ar", "en"}) {
        const QString lang = QString::fromLatin1(language);
        start({}, [language](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
        });
        terminal->window.resize(1280, 720);
        ASSERT_TRUE(reaches("/employee-selection"));
        ASSERT_TRUE(waitUntil([&] { return card("52") != nullptr; }, 15000));
        shoot(QStringLiteral("employee_selection_%1").arg(lang));
        card("52")->click();
        sheet()->typeDigit(QLatin1Char('1'));
        sheet()->typeDigit(QLatin1Char('2'));
        shoot(QStringLiteral("pin_sheet_%1").arg(lang));
        sheet()->typeDigit(QLatin1Char('9'));
        sheet()->typeDigit(QLatin1Char('9'));
        sheet()->findChild<QAbstractButton*>(QStringLiteral("PinSheetEnter"))->click();
        failureShown();
        shoot(QStringLiteral("pin_sheet_%1_wrong").arg(lang));
        enterPin("52", "1234");
        ASSERT_TRUE(reaches("/dashboard"));
        ASSERT_TRUE(waitUntil([&] { return terminal->root->findChild<QLabel*>(QStringLiteral("DashboardWelcome")); }));
        shoot(QStringLiteral("dashboard_%1").arg(lang));
        terminal->root->router()->go(QStringLiteral("/register?returnTo=%2Fdashboard"));
        ASSERT_TRUE(waitUntil([&] {
            auto* page = qobject_cast<RegisterScreen*>(terminal->root->router()->currentPage());
            return page && page->listState() == RegisterScreen::ListState::loaded;
        }));
        shoot(QStringLiteral("register_%1").arg(lang));
        terminal->root->router()->go(QStringLiteral("/register/select"));
        shoot(QStringLiteral("mode_selection_%1").arg(lang));
    }
}

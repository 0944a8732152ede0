#include "features/auth/presentation/staff/employee_selection_page.h"
#include "features/auth/presentation/staff/staff_texts.h"
#include "features/invoices/data/owed_sale_steps.h"
#include "features/register/presentation/register_screen.h"
#include "features/shift/application/shift_status_controller.h"
#include "features/staff/application/employee_session_controller.h"
#include "features/staff/data/employee_pin_attempt_repository.h"
#include "features/staff/data/employee_remote_repository.h"
#include "shared/services/printing/runs/print_cut_off_notices.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/notice_board.h"
#include "shared/ui/widgets/pos_scaffold.h"
#include "shared/ui/widgets/pos_topbar.h"
#include "support/currency_signs.h"
#include "support/in_view.h"
#include "support/terminal_fixture.h"
#include "support/text_icons.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <numeric>

using namespace tpos;

namespace {
const QString verifyPinPath = QStringLiteral("/api/pos/staff/verify-pin");
const QString incorrectArabic = QStringLiteral("رمز PIN غير صحيح.");
const QString lockArabic = QStringLiteral("تم إيقاف إدخال رمز PIN مؤقتاً");

// Which way a painted chevron points, read off the picture (a flat button leaves the rest of it
// transparent): its tip, the middle row of its dark pixels, lies further right than its arms' ends in the top
// row when it points right.
bool paintedChevronPointsRight(const QImage& shot) {
    const auto darkColumns = [&shot](int y) {
        QList<int> columns;
        for (int x = 0; x < shot.width(); ++x)
            if (qAlpha(shot.pixel(x, y)) > 128 && qGray(shot.pixel(x, y)) < 128) columns << x;
        return columns;
    };
    int top = -1, bottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
        if (darkColumns(y).isEmpty()) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0) return false;
    const auto mean = [](const QList<int>& columns) {
        return std::accumulate(columns.begin(), columns.end(), 0.0) / columns.size();
    };
    return mean(darkColumns((top + bottom) / 2)) > mean(darkColumns(top));
}
} // namespace

// Staff entry on the demo store: the staff selection after a start, the PIN sheet, the dashboard.
class StaffEntryUi : public TerminalFixture {
protected:
    // Signed in and linked to REG-1 on an earlier run; this run starts at the staff selection.
    // `before` runs on the services too, before the window opens.
    void startAtTheStaffSelection(const char* language = "ar",
                                  const std::function<void(ProviderContainer&)>& before = {}) {
        signInOnAnEarlierRun();
        start({}, [language, before](ProviderContainer& providers) {
            if (before) before(providers);
            providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
        });
        ASSERT_TRUE(reaches("/employee-selection"));
    }
    QAbstractButton* card(const char* id) const {
        for (QPushButton* button :
             terminal->root->findChildren<QPushButton*>(QStringLiteral("EmployeeCard"))) {
            if (button->property("employeeId").toString() == QLatin1String(id) && button->isVisible())
                return button;
        }
        return nullptr;
    }
    // The PIN sheet on the overlay layer, while it is open.
    PinSheet* sheet() const {
        for (PinSheet* open : terminal->window.findChildren<PinSheet*>()) {
            if (!open->isFinished()) return open;
        }
        return nullptr;
    }
    void openSheetOf(const char* id) {
        ASSERT_TRUE(waitUntil([&] { return card(id) != nullptr; }, 15000)) << "employee " << id;
        card(id)->click();
        ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->isVisible(); }));
    }
    // Waits until two frames in a row are the same: layouts, deferred work and state changes that
    // were still under way have ended.
    void waitForAStillFrame() {
        QImage last;
        ASSERT_TRUE(waitUntil(
            [&] {
                settleUi();
                const QImage now = terminal->window.grab().toImage();
                const bool still = now == last;
                last = now;
                return still;
            },
            15000));
    }
    // Taps the employee's card and the PIN's keys, then "Enter POS".
    void enterPin(const char* id, const char* pin) {
        if (!sheet()) openSheetOf(id);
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
        EXPECT_TRUE(
            waitUntil([&] { return sheet() && !sheet()->isVerifying() && sheet()->errorText(); }, 15000));
        return sheet() && sheet()->errorText() ? *sheet()->errorText() : QString();
    }
    std::optional<Employee> activeEmployee() {
        return terminal->container.read(activeEmployeeProvider)->current();
    }
    template <class Widget = QWidget> Widget* shownNamed(const char* name) const {
        for (Widget* widget : terminal->root->findChildren<Widget*>(QString::fromLatin1(name))) {
            if (widget->isVisible()) return widget;
        }
        return nullptr;
    }
    // The switching question ("An open shift is active ...") on screen, if any.
    QWidget* switchingQuestion() const {
        QWidget* dialog = shownNamed("AppConfirmDialog");
        if (!dialog) return nullptr;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text().contains(QStringLiteral("will remain open when switching employees")))
                return dialog;
        }
        return nullptr;
    }
    // The final sign-out of the staff selection, with the account password typed and confirmed.
    void signOutWithPassword(const QString& password) {
        QAbstractButton* logout = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                logout = shownNamed<QAbstractButton>("EmployeeSelectionLogout");
                return logout && logout->isEnabled();
            },
            15000))
            << "the sign-out is reachable";
        logout->click();
        QWidget* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = shownNamed("StaffPasswordDialog")) != nullptr; }, 15000))
            << "the sign-out asks for the account password";
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("StaffPasswordField"));
        auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("StaffPasswordConfirm"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
        QTest::keyClicks(field, password);
        confirm->click();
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
    settleUi();
    EXPECT_EQ(tpos::testing::textIcons(&terminal->window), QStringList()) << "the dashboard draws kit glyphs";

    // The next run opens the staff selection without a new sign-in and asks for a PIN again.
    backoffice->clearRequests();
    start();
    ASSERT_NE(splash(), nullptr);
    EXPECT_NE(splash()->findChild<PosScaffold*>(), nullptr) << "the start-up screen sits in the page frame";
    ASSERT_TRUE(reaches("/employee-selection"));
    EXPECT_EQ(requestsTo("/api/auth/login"), 0);
    EXPECT_TRUE(waitUntil([&] { return !activeEmployee(); })) << "arriving ends the earlier employee session";
}

// One language at a time: on an English screen the open shift's employee is named by their English
// name ("Store Manager"), not the Arabic one the shift was opened with, when switching and when another
// employee enters.
TEST_F(StaffEntryUi, TheOpenShiftsEmployeeIsNamedInTheScreensLanguage) {
    startAtTheStaffSelection("en");
    enterPin("51", "4321");
    ASSERT_TRUE(reaches("/dashboard"));
    await(terminal->container.read(shiftStatusControllerProvider)->openShift(0));
    ASSERT_TRUE(terminal->container.read(shiftStatusControllerProvider)->state().isOpen());
    const auto confirmText = [this]() -> QString {
        for (auto* dialog : terminal->window.findChildren<QWidget*>(QStringLiteral("AppConfirmDialog"))) {
            if (!dialog->isVisible()) continue;
            QStringList texts;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                texts << label->text();
            return texts.join(QLatin1Char('|'));
        }
        return {};
    };

    terminal->root->router()->go(QStringLiteral("/employee-selection"));
    ASSERT_TRUE(waitUntil([&] { return !confirmText().isEmpty(); }, 15000));
    EXPECT_TRUE(confirmText().contains(QStringLiteral("opened by Store Manager")))
        << confirmText().toStdString();
    terminal->window.findChild<QAbstractButton*>(QStringLiteral("ConfirmDialogConfirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return confirmText().isEmpty() && !activeEmployee(); }, 15000));

    enterPin("52", "1234");
    ASSERT_TRUE(waitUntil([&] { return !confirmText().isEmpty(); }, 15000));
    EXPECT_TRUE(confirmText().contains(QStringLiteral("open by Store Manager")))
        << confirmText().toStdString();
}

TEST_F(StaffEntryUi, PinEntryKeepsFourDigitsAndClearsAfterAFailure) {
    startAtTheStaffSelection("en");
    openSheetOf("52");
    auto* enter = sheet()->findChild<QAbstractButton*>(QStringLiteral("PinSheetEnter"));
    for (QChar digit : QStringLiteral("12"))
        sheet()->typeDigit(digit);
    EXPECT_FALSE(enter->isEnabled()) << "fewer than 4 digits";
    sheet()->backspace();
    sheet()->backspace();
    sheet()->backspace(); // on an empty PIN: nothing
    EXPECT_EQ(sheet()->pin(), "");
    for (QChar digit : QStringLiteral("98765"))
        sheet()->typeDigit(digit);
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

// The lock reads in the sheet's language with the wait it names, in English as in Arabic.
TEST_F(StaffEntryUi, TheLockReadsInEnglishWithItsWait) {
    startAtTheStaffSelection("en");
    for (int attempt = 1; attempt < EmployeePinAttemptRepository::failuresBeforeLock; ++attempt) {
        enterPin("52", "9999");
        EXPECT_EQ(failureShown(), "Incorrect PIN") << attempt;
    }
    enterPin("52", "9999");
    EXPECT_EQ(failureShown(),
              "PIN has been temporarily locked after repeated attempts. Try again in 30 seconds.");
}

// The back-office's own lock as the till meets it, in both languages: its minute outlasts the
// terminal's 30 s pause, so the right PIN typed when the sheet's wait is over is answered 429. That
// is no wrong PIN: the sheet shows the server's 30 s left, not a longer pause of its own, and the
// right PIN signs in when they are over. Both sides' clocks are the test's, moved by hand.
TEST_F(StaffEntryUi, TheServersLockShowsTheServersWaitInBothLanguages) {
    backoffice->setPinLockSeconds(60);
    const auto clock =
        std::make_shared<ManualClock>(UtcTime::fromMillis(QDateTime::currentMSecsSinceEpoch()));
    backoffice->setClock([clock] { return clock->now().millis(); });
    struct Case {
        const char* language;
        QString wrong;
        QString waitThirty;
    };
    const Case cases[] = {
        {"ar", incorrectArabic,
         QStringLiteral(
             "تم إيقاف إدخال رمز PIN مؤقتاً بسبب محاولات خاطئة متكررة. حاول مرة أخرى بعد 30 ثانية.")},
        {"en", QStringLiteral("Incorrect PIN"),
         QStringLiteral("PIN has been temporarily locked after repeated attempts. Try again in 30 seconds.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        startAtTheStaffSelection(c.language, [this, clock](ProviderContainer& providers) {
            providers.overrideWith(employeePinAttemptRepositoryProvider,
                                   std::make_shared<EmployeePinAttemptRepository>(store, clock));
        });
        for (int attempt = 1; attempt < EmployeePinAttemptRepository::failuresBeforeLock; ++attempt) {
            enterPin("52", "9999");
            EXPECT_EQ(failureShown(), c.wrong) << attempt;
        }
        enterPin("52", "9999");
        EXPECT_EQ(failureShown(), c.waitThirty) << "the terminal's own pause";

        clock->advanceSeconds(30);
        enterPin("52", "1234");
        EXPECT_EQ(failureShown(), c.waitThirty) << "what is left of the server's minute";
        EXPECT_FALSE(activeEmployee());

        clock->advanceSeconds(30);
        enterPin("52", "1234");
        ASSERT_TRUE(reaches("/dashboard"));
        ASSERT_TRUE(activeEmployee());
        EXPECT_EQ(activeEmployee()->id, "52");
    }
}

// The terminal's own pause for everyone, after ten recent wrong PINs over all employees, reaches the
// sheet in its own words, in the sheet's language and with its wait: told to the manager whose wrong
// PIN made the tenth, and to the cashier, who typed no wrong PIN and whom the back-office holds nothing
// against. Once it is over her PIN signs her in.
TEST_F(StaffEntryUi, TheTerminalsPauseReadsInItsOwnWordsInBothLanguages) {
    const ScopedAppTheme theme; // for the screenshots
    const auto clock =
        std::make_shared<ManualClock>(UtcTime::fromMillis(QDateTime::currentMSecsSinceEpoch()));
    struct Case {
        const char* language;
        QString pausedFor30;
    };
    const Case cases[] = {
        {"ar", QStringLiteral("إدخال رمز PIN متوقف مؤقتاً على هذا الجهاز بعد تكرار رموز خاطئة. حاول مرة أخرى "
                              "بعد 30 ثانية.")},
        {"en",
         QStringLiteral(
             "PIN entry on this terminal is paused after repeated wrong PINs. Try again in 30 seconds.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const auto attempts = std::make_shared<EmployeePinAttemptRepository>(store, clock);
        startAtTheStaffSelection(c.language, [attempts](ProviderContainer& providers) {
            providers.overrideWith(employeePinAttemptRepositoryProvider, attempts);
        });
        terminal->window.resize(1280, 720);
        await(attempts->clear());
        backoffice->state().pinFailures.clear();
        // Nine wrong PINs typed for three other employees in the last minutes.
        for (int i = 0; i < 9; ++i) {
            const QString id = QString::number(60 + i % 3);
            ASSERT_FALSE(await(attempts->beginAttempt(id)));
            await(attempts->attemptFailed(id));
        }

        enterPin("51", "9999");
        EXPECT_EQ(failureShown(), c.pausedFor30) << "the tenth wrong PIN";
        sheet()->findChild<QAbstractButton*>(QStringLiteral("PinSheetCancel"))->click();
        ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
        enterPin("52", "1234");
        EXPECT_EQ(failureShown(), c.pausedFor30) << "the cashier, who typed no wrong PIN";
        EXPECT_FALSE(activeEmployee());
        waitForAStillFrame();
        const QString file =
            QDir(screenshotFolder())
                .filePath(
                    QStringLiteral("pin_sheet_%1_terminal_paused.png").arg(QString::fromLatin1(c.language)));
        EXPECT_TRUE(terminal->window.grab().save(file)) << file.toStdString();

        clock->advanceSeconds(30);
        enterPin("52", "1234");
        ASSERT_TRUE(reaches("/dashboard"));
        EXPECT_EQ(activeEmployee()->id, "52");
    }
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

// A keyboard at the till works like the pad: digits (Arabic-Indic ones too), Backspace and Enter.
TEST_F(StaffEntryUi, AKeyboardEntersThePinLikeThePad) {
    startAtTheStaffSelection("en");
    openSheetOf("52");
    // Keys go to the focus widget: the sheet must have it.
    ASSERT_TRUE(waitUntil([&] { return terminal->window.focusWidget() == sheet(); }));
    const auto press = [&](int key, const QString& text = {}) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(terminal->window.focusWidget(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(terminal->window.focusWidget(), &up);
    };
    press(Qt::Key_9, QStringLiteral("9"));
    press(Qt::Key_A, QStringLiteral("a")); // not a digit: nothing
    EXPECT_EQ(sheet()->pin(), "9");
    press(Qt::Key_Backspace);
    EXPECT_EQ(sheet()->pin(), "");
    press(Qt::Key_Return);
    EXPECT_EQ(sheet()->errorText(), std::optional<QString>("Enter 4-digit PIN"))
        << "Enter with too few digits";
    press(Qt::Key_1, QStringLiteral("1"));
    press(Qt::Key_2, QStringLiteral("2"));
    press(0, QStringLiteral("٣")); // Arabic-Indic digits from an Arabic keyboard layout
    press(0, QStringLiteral("٤"));
    EXPECT_EQ(sheet()->pin(), "1234");
    press(Qt::Key_5, QStringLiteral("5"));
    EXPECT_EQ(sheet()->pin(), "1234") << "a fifth digit is ignored";
    press(Qt::Key_Enter); // the keypad's Enter
    ASSERT_TRUE(reaches("/dashboard"));
    ASSERT_TRUE(activeEmployee());
    EXPECT_EQ(activeEmployee()->id, "52");
}

// The whole sheet shows, also with the longest errors above the pad (the lock text with the seconds
// to wait, and a server's own refusal of three lines), on the common window and on the low 1024x600
// one: every key whole, the rows apart, nothing over "Enter POS", nothing squeezed. The lock text
// left the pad a pixel at 1280x720 in Arabic: a font drawn a little taller cut its last row.
TEST_F(StaffEntryUi, TheWholePinSheetShowsWithTheLongestError) {
    const ScopedAppTheme theme; // the keys take their size from the theme
    const auto wholeSheet = [&](const std::string& why) {
        settleUi();
        QWidget* surface = sheet()->parentWidget();
        EXPECT_TRUE(surface->rect().contains(sheet()->geometry())) << why;
        // The sheet has the whole height its content asks for: one held below it shortens the
        // pad, whose keys keep their height, so its last row is cut.
        EXPECT_GE(sheet()->height(), sheet()->heightForWidth(sheet()->width())) << why;
        auto* error = sheet()->findChild<QLabel*>(QStringLiteral("PinSheetError"));
        QList<QWidget*> parts{error};
        for (QAbstractButton* button : sheet()->findChildren<QAbstractButton*>())
            parts << button;
        EXPECT_GE(parts.size(), 13); // the error, 11 keys, enter and cancel
        for (QWidget* part : parts) {
            EXPECT_EQ(part->visibleRegion(), QRegion(part->rect()))
                << why << ": " << part->objectName().toStdString() << " is cut";
            EXPECT_GE(part->height(), part->minimumSizeHint().height())
                << why << ": " << part->objectName().toStdString();
            if (part != error)
                EXPECT_GE(part->height(), 44)
                    << why << ": " << part->objectName().toStdString() << " is a touch target";
        }
        EXPECT_GE(error->height(), error->heightForWidth(error->width())) << why << ": every line shows";
        // Where each part is on the sheet: inside it, no two overlapping, and the key rows apart.
        const auto onSheet = [&](QWidget* part) {
            return QRect(part->mapTo(sheet(), QPoint(0, 0)), part->size());
        };
        for (int i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(sheet()->rect().contains(onSheet(parts[i])))
                << why << ": " << parts[i]->objectName().toStdString() << " is off the sheet";
            for (int j = i + 1; j < parts.size(); ++j) {
                EXPECT_FALSE(onSheet(parts[i]).intersects(onSheet(parts[j])))
                    << why << ": " << parts[i]->objectName().toStdString() << " overlaps "
                    << parts[j]->objectName().toStdString();
            }
        }
        const QRect one = onSheet(sheet()->findChild<QWidget*>(QStringLiteral("PinKey1")));
        const QRect four = onSheet(sheet()->findChild<QWidget*>(QStringLiteral("PinKey4")));
        const QRect zero = onSheet(sheet()->findChild<QWidget*>(QStringLiteral("PinKey0")));
        const QRect enter = onSheet(sheet()->findChild<QWidget*>(QStringLiteral("PinSheetEnter")));
        EXPECT_GE(four.top() - one.bottom(), 6) << why << ": a gap between the key rows";
        EXPECT_GE(enter.top() - zero.bottom(), 6) << why << ": a gap above Enter POS";
    };
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        for (const char* language : {"en", "ar"}) {
            const bool arabic = QLatin1String(language) == QLatin1String("ar");
            const std::string where = std::string(language) + " at " + std::to_string(size.width()) + "x" +
                                      std::to_string(size.height());
            startAtTheStaffSelection(language);
            terminal->window.resize(size);
            // Each case counts its wrong PINs afresh, on the terminal and on the back-office.
            await(terminal->container.read(employeePinAttemptRepositoryProvider)->clear());
            backoffice->state().pinFailures.clear();
            backoffice->state().pinLockedUntil.clear();

            // Wrong PINs until the terminal pauses the employee's PIN.
            const QString lockStart = arabic ? QStringLiteral("تم إيقاف إدخال رمز PIN مؤقتاً")
                                             : QStringLiteral("PIN has been temporarily locked");
            QString failure;
            for (int attempt = 0; attempt < 6 && !failure.startsWith(lockStart); ++attempt) {
                enterPin("52", "9999");
                failure = failureShown();
            }
            ASSERT_TRUE(failure.startsWith(lockStart)) << where << ": " << failure.toStdString();
            ASSERT_TRUE(failure.contains(QRegularExpression(QStringLiteral("[0-9]"))))
                << "the seconds to wait";
            wholeSheet(where + " locked");
            waitForAStillFrame();
            const QString file =
                QDir(screenshotFolder())
                    .filePath((size.height() < 700 ? QStringLiteral("pin_sheet_%1_1024x600.png")
                                                   : QStringLiteral("pin_sheet_%1_locked.png"))
                                  .arg(QString::fromLatin1(language)));
            EXPECT_TRUE(terminal->window.grab().save(file)) << file.toStdString();
            // The PIN counts afresh for the server's words.
            await(terminal->container.read(employeePinAttemptRepositoryProvider)->clear());
            backoffice->state().pinFailures.clear();
            backoffice->state().pinLockedUntil.clear();
            // The server's own words, when it answers otherwise than yes, no or wait, are shown as
            // they come: here three lines of them.
            const QString serverWords =
                arabic ? QStringLiteral("تعذر على الخادم التحقق من رمز PIN الآن لأن خدمة الموظفين قيد "
                                        "التحديث. انتظر دقيقة ثم حاول مرة أخرى، أو اطلب من مدير المتجر "
                                        "فتح نقطة البيع بحسابه.")
                       : QStringLiteral("The back-office could not check the PIN just now because the staff "
                                        "service is being updated. Wait a minute and try again, or ask the "
                                        "store manager to open the register.");
            backoffice->script(
                "POST", verifyPinPath,
                TestBackoffice::fail(503, QStringLiteral("staff_service_updating"), serverWords));
            enterPin("52", "1234");
            ASSERT_EQ(failureShown(), serverWords) << where;
            wholeSheet(where + " with the server's words");
            if (size.height() >= 700) {
                waitForAStillFrame();
                const QString file = QDir(screenshotFolder())
                                         .filePath(QStringLiteral("pin_sheet_%1_long_refusal.png")
                                                       .arg(QString::fromLatin1(language)));
                EXPECT_TRUE(terminal->window.grab().save(file)) << file.toStdString();
            }

            sheet()->typeDigit(QLatin1Char('1'));
            settleUi();
            EXPECT_EQ(tpos::testing::textIcons(&terminal->window), QStringList())
                << "the selection page, the pad and the PIN boxes draw kit glyphs";
        }
    }
}

// The header's add and full-sync actions read on the blue header (contrast of at least 3:1).
TEST_F(StaffEntryUi, TheHeaderActionsReadOnTheBlueHeader) {
    const ScopedAppTheme theme;
    startAtTheStaffSelection("en");
    ASSERT_TRUE(waitUntil([&] { return card("52") != nullptr; }, 15000));
    const auto luminance = [](QRgb pixel) {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
               0.0722 * channel(qBlue(pixel));
    };
    for (const char* name : {"EmployeeSelectionAdd", "EmployeeSelectionSync"}) {
        SCOPED_TRACE(name);
        auto* button = terminal->root->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }));
        const QImage shot =
            terminal->window.grab(QRect(button->mapTo(&terminal->window, QPoint(0, 0)), button->size()))
                .toImage();
        double darkest = 1;
        double lightest = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const double l = luminance(shot.pixel(x, y));
                darkest = std::min(darkest, l);
                lightest = std::max(lightest, l);
            }
        }
        EXPECT_GE((lightest + 0.05) / (darkest + 0.05), 3.0);
    }
}

// Back points to where reading came from: left in English, right in Arabic.
TEST_F(StaffEntryUi, TheRegisterPagesBackPointsToTheStartSide) {
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        startAtTheStaffSelection(language);
        terminal->root->router()->go(QStringLiteral("/register?returnTo=%2Femployee-selection"));
        QAbstractButton* back = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            auto* page = qobject_cast<RegisterScreen*>(terminal->root->router()->currentPage());
            back = page ? page->findChild<QAbstractButton*>(QStringLiteral("PosTopbarBack")) : nullptr;
            return back && back->isVisible();
        }));
        waitForAStillFrame();
        const bool arabic = QLatin1String(language) == QLatin1String("ar");
        const QImage shown = back->icon().pixmap(22, 22).toImage();
        const QImage expected = AppIcons::glyph(arabic ? AppGlyph::chevronRight : AppGlyph::chevronLeft,
                                                QColor::fromRgba(0xFF1C1C1E))
                                    .pixmap(22, 22)
                                    .toImage();
        EXPECT_EQ(shown, expected);
        // And so it is painted, through the style the program draws with.
        {
            const ScopedAppTheme theme;
            EXPECT_EQ(paintedChevronPointsRight(back->grab().toImage()), arabic);
        }
        EXPECT_EQ(back->mapTo(&terminal->window, QPoint(0, 0)).x() > 640, arabic) << "at the start side";
    }
}

// Writes the staff entry screens in both languages at 1280x720 to TPOS_SCREENSHOT_DIR.
TEST_F(StaffEntryUi, Screenshots) {
    const QString folder = screenshotFolder();
    const ScopedAppTheme theme;
    signInOnAnEarlierRun();
    const auto shoot = [&](const QString& name) {
        waitForAStillFrame();
        const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(terminal->window.grab().save(file)) << file.toStdString();
        EXPECT_EQ(tpos::testing::textsWithTheOtherCurrencySign(&terminal->window), QStringList())
            << name.toStdString();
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
        shownNamed<QAbstractButton>("EmployeeSelectionLogout")->click();
        ASSERT_TRUE(waitUntil([&] { return shownNamed("StaffPasswordDialog") != nullptr; }, 15000));
        shoot(QStringLiteral("employee_selection_sign_out_%1").arg(lang));
        shownNamed("StaffPasswordDialog")
            ->findChild<QPushButton*>(QStringLiteral("StaffPasswordCancel"))
            ->click();
        ASSERT_TRUE(waitUntil([&] { return shownNamed("StaffPasswordDialog") == nullptr; }));
        openSheetOf("52");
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
        ASSERT_TRUE(waitUntil(
            [&] { return terminal->root->findChild<QLabel*>(QStringLiteral("DashboardWelcome")); }));
        shoot(QStringLiteral("dashboard_%1").arg(lang));
        terminal->root->router()->go(QStringLiteral("/register?returnTo=%2Fdashboard"));
        ASSERT_TRUE(waitUntil([&] {
            auto* page = qobject_cast<RegisterScreen*>(terminal->root->router()->currentPage());
            return page && page->listState() == RegisterScreen::ListState::loaded;
        }));
        shoot(QStringLiteral("register_%1").arg(lang));
        terminal->root->router()->go(QStringLiteral("/register/select"));
        shoot(QStringLiteral("mode_selection_%1").arg(lang));

        // What a stop left, told at the next start on the staff selection of a 1024 x 600 screen: a
        // sale the start finished, its receipt and kitchen ticket cut off, and a receipt cut off.
        OwedSaleSteps steps(store);
        SaleRecoveryNotice finished;
        finished.invoiceUuid = QStringLiteral("sale-11");
        finished.order = QStringLiteral("1-00011");
        finished.receipt = PaperState::mayHavePrinted;
        finished.kitchen = PaperState::mayHavePrinted;
        await(steps.owe(finished.invoiceUuid, QStringLiteral("session-11")));
        await(steps.settle(finished.invoiceUuid, finished));
        LocalPrintJob cutOff;
        cutOff.id = QStringLiteral("receipt:sale-12:p1");
        cutOff.payload = Json{{"receipt", Json{{"invoice_number", "1-00012"}}}};
        cutOff.status = LocalPrintJobStatus::printing;
        await(PrintCutOffNotices(store).keep({cutOff}));
        start({}, [language](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(language)));
        });
        terminal->window.resize(1024, 600);
        ASSERT_TRUE(reaches("/employee-selection"));
        ASSERT_TRUE(waitUntil([&] {
            const NoticeBoard* board = terminal->root->findChild<NoticeBoard*>();
            return board && board->isVisible() && board->lines().size() == 2;
        }));
        shoot(QStringLiteral("employee_selection_notices_%1").arg(lang));
    }
}

// A start finished a sale and kept its notice (its receipt then waited in the queue); nobody tapped
// "OK" before the terminal stopped again, this time while the receipt printed. The next start tells
// the receipt on the line of the paper a stop cut off, and the sale's own line no longer says it was
// sent to the printer after the restart: a notice says where the paper stands when it is told.
TEST_F(StaffEntryUi, ASalesNoticeSaysWhereItsReceiptStandsWhenItIsTold) {
    signInOnAnEarlierRun();
    OwedSaleSteps steps(store);
    SaleRecoveryNotice finished;
    finished.invoiceUuid = QStringLiteral("sale-11");
    finished.order = QStringLiteral("1-00011");
    finished.receipt = PaperState::printsByItself; // as the start that finished the sale found it
    await(steps.owe(finished.invoiceUuid, QStringLiteral("session-11")));
    await(steps.settle(finished.invoiceUuid, finished));
    LocalPrintJob receipt;
    receipt.id = QStringLiteral("receipt:sale-11:p1");
    receipt.invoiceReference = finished.invoiceUuid;
    receipt.printerId = QStringLiteral("p1");
    receipt.payload = Json{{"receipt", Json{{"queue_number", "26001-T001-00011"}}}};
    receipt.status = LocalPrintJobStatus::printing; // the second stop cut it off
    receipt.claimToken = QStringLiteral("run-of-the-stopped-terminal");
    receipt.claimedAt = receipt.lastAttemptAt = UtcTime::fromMillis(1'760'000'000'000);
    receipt.attemptCount = 1;
    await(store->put(LocalPrintJob::collection, receipt.id, receipt.toJson()));

    start({}, [](ProviderContainer& providers) {
        providers.read(localeStateProvider)->setLocale(QLocale(QStringLiteral("en")));
    });
    ASSERT_TRUE(reaches("/employee-selection"));
    QStringList told;
    ASSERT_TRUE(waitUntil(
        [&] {
            const NoticeBoard* board = terminal->root->findChild<NoticeBoard*>();
            told = board && board->isVisible() ? board->lines() : QStringList();
            return told.size() == 2;
        },
        15000))
        << told.join('\n').toStdString();
    const QString sale =
        QStringLiteral("Order \u20661-00011\u2069 was paid before the terminal stopped: the sale is saved.");
    EXPECT_TRUE(told.contains(sale)) << told.join('\n').toStdString();
    EXPECT_EQ(told.filter(QStringLiteral("Printing was cut off when the terminal stopped")).size(), 1)
        << told.join('\n').toStdString();
}

// A restart hands the terminal to nobody: the staff selection asks for a PIN, also with a shift open,
// and asks the switching question only when an employee who entered a PIN switches.
TEST_F(StaffEntryUi, ARestartAsksForAPinAndOnlySwitchingAsksAboutTheOpenShift) {
    startAtTheStaffSelection("en");
    enterPin("51", "4321");
    ASSERT_TRUE(reaches("/dashboard"));
    ShiftState open;
    open.shiftId = QStringLiteral("77");
    open.openedAt = UtcTime::parse(QStringLiteral("2026-12-14T08:00:00Z"));
    open.openedByEmployeeId = QStringLiteral("51");
    open.openedByEmployeeName = QStringLiteral("Store manager");
    await(store->put(ShiftStatusController::currentCollection, ShiftStatusController::currentKey,
                     open.toJson()));
    await(terminal->container.read(shiftStatusControllerProvider)->restore());

    // Switching: the question, and Cancel keeps the manager who entered the PIN.
    terminal->root->router()->go(QStringLiteral("/employee-selection"));
    ASSERT_TRUE(waitUntil([&] { return switchingQuestion() != nullptr; }, 15000));
    switchingQuestion()->findChild<QAbstractButton*>(QStringLiteral("ConfirmDialogCancel"))->click();
    ASSERT_TRUE(reaches("/dashboard"));
    ASSERT_TRUE(activeEmployee());
    EXPECT_EQ(activeEmployee()->id, "51");

    // A restart with the shift still open: nobody is active and nothing is asked.
    start({}, [](ProviderContainer& providers) {
        providers.read(localeStateProvider)->setLocale(QLocale(QStringLiteral("en")));
    });
    ASSERT_TRUE(reaches("/employee-selection"));
    ASSERT_TRUE(waitUntil([&] { return card("52") != nullptr; }, 15000));
    EXPECT_TRUE(waitUntil([&] { return !activeEmployee(); })) << "the last session ends";
    waitForAStillFrame();
    EXPECT_EQ(switchingQuestion(), nullptr) << "a restart is not a switch";
    EXPECT_EQ(location(), "/employee-selection");
    EXPECT_TRUE(terminal->container.read(shiftStatusControllerProvider)->state().isOpen())
        << "the shift stays open";
    enterPin("52", "1234");
    EXPECT_TRUE(waitUntil([&] { return switchingQuestion() || shownNamed("AppConfirmDialog"); }))
        << "the cashier continues the manager's shift after the usual question";
}

// Signing the store account out from the staff selection, which anyone reaches, takes the account
// password as on the staff page.
TEST_F(StaffEntryUi, TheFinalSignOutNeedsTheAccountPassword) {
    startAtTheStaffSelection("en");
    const std::optional<QString> token = storedToken();
    signOutWithPassword(QStringLiteral("Wrong-1"));
    // A wrong password stays in the dialog with its reason, for another try.
    QWidget* dialog = shownNamed("StaffPasswordDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(waitUntil(
        [&] {
            return tpos::testing::labelInView(
                dialog, QStringLiteral("The management account password is incorrect."));
        },
        15000));
    EXPECT_EQ(location(), "/employee-selection");
    EXPECT_EQ(storedToken(), token) << "still signed in";

    // A server that refuses the account itself is not a wrong password: the dialog says what it is.
    backoffice->script(
        "POST", QStringLiteral("/api/auth/login"),
        TestBackoffice::fail(403, QStringLiteral("account_inactive"), QStringLiteral("Account disabled")));
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("StaffPasswordField")),
                     QString::fromLatin1(TestBackoffice::demoPassword));
    dialog->findChild<QPushButton*>(QStringLiteral("StaffPasswordConfirm"))->click();
    EXPECT_TRUE(waitUntil(
        [&] {
            return tpos::testing::labelInView(
                dialog, QStringLiteral("This account is blocked or inactive. Contact administration."));
        },
        15000));
    EXPECT_EQ(storedToken(), token) << "still signed in";

    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("StaffPasswordField")),
                     QString::fromLatin1(TestBackoffice::demoPassword));
    dialog->findChild<QPushButton*>(QStringLiteral("StaffPasswordConfirm"))->click();
    ASSERT_TRUE(reaches("/login"));
    EXPECT_FALSE(storedToken());
}

// Signing the store account out has one name wherever it is offered, in either language: the staff
// selection's button, the settings page's row and the staff page's button read the same, so a
// manager told to use "Final sign out" finds it on each.
TEST_F(StaffEntryUi, TheAccountsSignOutHasOneNameWhereverItIsOffered) {
    const struct {
        const char* language;
        QString name;
    } cases[] = {{"en", QStringLiteral("Final sign out")}, {"ar", QStringLiteral("تسجيل خروج نهائي")}};
    signInOnAnEarlierRun();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        start({}, [&c](ProviderContainer& providers) {
            providers.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(c.language)));
        });
        ASSERT_TRUE(reaches("/employee-selection"));
        QAbstractButton* selection = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (selection = shownNamed<QAbstractButton>("EmployeeSelectionLogout")) != nullptr; },
            15000));
        EXPECT_EQ(selection->text(), c.name) << "on the staff selection";

        enterPin("51", "4321"); // the manager, who may open the settings
        ASSERT_TRUE(reaches("/dashboard"));
        terminal->root->router()->go(QStringLiteral("/settings"));
        QLabel* settings = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (settings = shownNamed<QLabel>("SettingsSignOutTitle")) != nullptr; }, 15000));
        EXPECT_EQ(settings->text(), c.name) << "on the settings page";

        terminal->root->router()->go(QStringLiteral("/employees/manage"));
        QAbstractButton* staffPage = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (staffPage = shownNamed<QAbstractButton>("EmployeesSignOut")) != nullptr; }, 15000));
        EXPECT_EQ(staffPage->text(), c.name) << "on the staff page";
    }
}

// The server refuses the register (403): the staff selection still shows, and with it the sign-out.
TEST_F(StaffEntryUi, SignOutStaysReachableWhenTheServerRefusesTheRegister) {
    signInOnAnEarlierRun();
    backoffice->script(
        "GET", QStringLiteral("/api/pos/bootstrap"),
        TestBackoffice::fail(403, QStringLiteral("device_disabled"), QStringLiteral("Device disabled")), -1);
    start({}, [](ProviderContainer& providers) {
        providers.read(localeStateProvider)->setLocale(QLocale(QStringLiteral("en")));
    });
    ASSERT_TRUE(reaches("/employee-selection"));
    signOutWithPassword(QString::fromLatin1(TestBackoffice::demoPassword));
    ASSERT_TRUE(reaches("/login"));
    EXPECT_FALSE(storedToken());
}

// The employee selection's badge counts in each language's number forms (Arabic dual and plural).
TEST(StaffTextsCounts, EmployeeCountsInTheLanguagesOwnForms) {
    struct Case {
        int count;
        const char* english;
        const char* arabic;
    };
    const Case cases[] = {
        {1, "1 employee", "موظف واحد"},
        {2, "2 employees", "موظفان"},
        {4, "4 employees", "4 موظفين"},
        {15, "15 employees", "15 موظف"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StaffTexts(QStringLiteral("en")).employeeCount(c.count), QString::fromUtf8(c.english));
        EXPECT_EQ(StaffTexts(QStringLiteral("ar")).employeeCount(c.count), QString::fromUtf8(c.arabic));
    }
}

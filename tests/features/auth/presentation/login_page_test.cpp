#include "app/tarvelo_pos_app.h"
#include "core/api/api_client.h"
#include "core/localization/locale_notifier.h"
#include "core/sync/connectivity_monitor.h"
#include "features/auth/presentation/login_page.h"
#include "features/staff/data/employee_local_repository.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_language_switcher.h"
#include "shared/ui/widgets/app_spinner.h"
#include "support/async_test.h"
#include "support/backoffice_fixture.h"
#include "support/root_view_support.h"
#include "support/terminal_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace tpos;

// The terminal's root view on the test back-office, opened at "/login".
class LoginPageUi : public BackofficeFixture {
protected:
    void SetUp() override {
        BackofficeFixture::SetUp();
        backoffice->seedDemoStore();
        disableUpdateChecks(container);
        std::shared_ptr<ApiClient> api(std::move(client));
        std::shared_ptr<AppStorage> storage = container.read(appStorageProvider);
        api->setTokenReader([storage]() { return storage->getSecureString(QStringLiteral("auth_token")); });
        container.overrideWith(apiClientProvider, api);
        window.resize(1280, 800);
        root = new TarveloPosApp(container, &window);
        window.setCentralWidget(root);
        root->router()->setTransitionsEnabled(false);
        window.show();
        root->router()->go(QStringLiteral("/login"));
        settleUi();
    }

    LoginPage* page() const { return qobject_cast<LoginPage*>(root->router()->currentPage()); }
    template <typename T> T* find(const char* name) const {
        return page()->findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* phone() const { return find<QLineEdit>("LoginPhoneField"); }
    QLineEdit* password() const { return find<QLineEdit>("LoginPasswordField"); }
    AppButton* submit() const { return find<AppButton>("LoginSubmit"); }
    QString shownError() const {
        auto* message = find<QLabel>("AppErrorMessage");
        if (!message || !message->isVisibleTo(page())) return QString();
        return message->text().remove(QChar(0x2066)).remove(QChar(0x2069)); // the phone's reading-order marks
    }
    void fill(const QString& phoneText, const QString& passwordText) {
        phone()->clear();
        QTest::keyClicks(phone(), phoneText);
        password()->clear();
        QTest::keyClicks(password(), passwordText);
    }
    void setLanguage(const char* code) {
        container.read(localeStateProvider)->setLocale(QLocale(QString::fromLatin1(code)));
        settleUi();
    }
    qsizetype signInRequests() const {
        qsizetype count = 0;
        for (const BackofficeRequest& request : backoffice->requests()) {
            if (request.rawPath == "/api/auth/login") ++count;
        }
        return count;
    }

    ProviderContainer container;
    QMainWindow window;
    TarveloPosApp* root = nullptr;
};

TEST_F(LoginPageUi, PhoneFieldKeepsLocalDigitsAndValidationSpeaksTheScreensLanguage) {
    ASSERT_NE(page(), nullptr);
    QTest::keyClicks(phone(), QStringLiteral("+965 5000 1234"));
    EXPECT_EQ(phone()->text(), "50001234") << "typed with the country code";
    EXPECT_EQ(phone()->cursorPosition(), 8);
    phone()->clear();
    QTest::keyClicks(phone(), QStringLiteral("96512345678"));
    EXPECT_EQ(phone()->text(), "12345678");

    struct Case {
        const char* phone;
        const char* password;
        const char* error;
    };
    const Case cases[] = {
        {"", "x", "أدخل رقم الهاتف الكويتي بعد نداء الكويت +965."},
        {"9651234", "x", "رقم الهاتف يجب أن يكون 8 أرقام بالضبط بعد +965."},
        {"50001234", "", "أدخل كلمة سر حساب المتجر."},
    };
    for (const Case& c : cases) {
        fill(QString::fromLatin1(c.phone), QString::fromLatin1(c.password));
        submit()->click();
        EXPECT_EQ(shownError(), QString::fromUtf8(c.error)) << c.phone;
        EXPECT_FALSE(page()->isLoading());
    }
    EXPECT_EQ(signInRequests(), 0) << "validation never reaches the server";

    QTest::keyClicks(password(), QStringLiteral("a"));
    EXPECT_EQ(shownError(), QString()) << "any edit clears the error";

    setLanguage("en");
    fill(QStringLiteral("9651234"), QStringLiteral("x"));
    submit()->click();
    EXPECT_EQ(shownError(), "Phone number must be exactly 8 digits after +965.");
}

TEST_F(LoginPageUi, PasswordVisibilityToggles) {
    auto* toggle = find<QAction>("LoginPasswordToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("إظهار كلمة السر"));
    toggle->trigger();
    EXPECT_EQ(password()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("إخفاء كلمة السر"));
    toggle->trigger();
    EXPECT_EQ(password()->echoMode(), QLineEdit::Password);
}

TEST_F(LoginPageUi, WrongPasswordShowsTheRefusalAndStaysSignedOut) {
    fill(QStringLiteral("50001234"), QStringLiteral("not-the-password"));
    QTest::keyClick(password(), Qt::Key_Return); // the keyboard's done action signs in too
    ASSERT_TRUE(waitUntil([&] { return !page()->isLoading(); }));
    EXPECT_EQ(shownError(), QStringLiteral("رقم الهاتف أو كلمة سر حساب المتجر غير صحيحة."));
    EXPECT_FALSE(page()->progressText().has_value());
    EXPECT_TRUE(phone()->isEnabled());
    EXPECT_EQ(root->router()->location(), "/login");
    EXPECT_FALSE(container.read(apiClientProvider)->authToken());
}

TEST_F(LoginPageUi, DemoAccountSignsInPreparesTheStaffAndOpensEmployeeSelection) {
    // A slow answer keeps the page busy long enough to look at it.
    BackofficeReply slow;
    slow.status = 0;
    slow.delayMs = 400;
    backoffice->script("POST", QStringLiteral("/api/auth/login"), slow);
    fill(QStringLiteral("50001234"), QString::fromLatin1(TestBackoffice::demoPassword));
    EXPECT_EQ(submit()->text(), QStringLiteral("تسجيل الدخول"));
    submit()->click();
    EXPECT_TRUE(page()->isLoading());
    EXPECT_FALSE(submit()->isEnabled());
    EXPECT_FALSE(phone()->isEnabled());
    EXPECT_FALSE(find<QAction>("LoginPasswordToggle")->isEnabled());
    EXPECT_EQ(submit()->text(), QStringLiteral("جار التحميل")) << "the translation of \"loading\"";
    EXPECT_EQ(page()->progressText(), QStringLiteral("جاري التحقق من الحساب والمتجر..."));
    submit()->click();
    QTest::keyClick(password(), Qt::Key_Return);

    ASSERT_TRUE(
        waitUntil([&] { return root->router()->location() == QLatin1String("/employee-selection"); }, 15000));
    EXPECT_EQ(signInRequests(), 1) << "presses while busy do nothing";
    EXPECT_TRUE(container.read(apiClientProvider)->authToken());
    const std::vector<Employee> staff = await(container.read(employeeLocalRepositoryProvider)->all());
    EXPECT_GE(staff.size(), 2u) << "the demo store's staff can check PINs offline";
}

TEST_F(LoginPageUi, LanguageSwitchMirrorsThePageButNotThePhoneNumber) {
    struct Step {
        const char* language;
        Qt::LayoutDirection page;
        const char* subtitle;
    };
    for (const Step& step :
         {Step{"en", Qt::LeftToRight, "Sign in with the store account, then choose staff and enter the PIN"},
          Step{"ar", Qt::RightToLeft, "ادخل بحساب المتجر ثم اختر الموظف وأدخل PIN"}}) {
        setLanguage(step.language);
        ASSERT_NE(page(), nullptr) << step.language;
        EXPECT_EQ(page()->layoutDirection(), step.page) << step.language;
        EXPECT_EQ(find<QLabel>("LoginSubtitle")->text(), QString::fromUtf8(step.subtitle));
        EXPECT_EQ(phone()->layoutDirection(), Qt::LeftToRight) << "the number reads left to right";
        EXPECT_EQ(password()->layoutDirection(), Qt::LeftToRight);
        auto* prefix = find<QLabel>("LoginPhonePrefix");
        EXPECT_LT(prefix->geometry().center().x(), phone()->width() / 2)
            << "+965 stays in front of the digits";

        // The busy row is laid out in the page's direction: the spinner leads the text.
        BackofficeReply slow;
        slow.status = 0;
        slow.delayMs = 1500; // long enough to lay the busy row out on a loaded machine
        backoffice->script("POST", QStringLiteral("/api/auth/login"), slow);
        fill(QStringLiteral("50001234"), QStringLiteral("wrong"));
        submit()->click();
        settleUi();
        auto* spinner = find<QWidget>("LoginProgress")->findChild<AppSpinner*>();
        auto* text = find<QLabel>("LoginProgressText");
        ASSERT_TRUE(spinner && text);
        if (step.page == Qt::RightToLeft) {
            EXPECT_GT(spinner->geometry().x(), text->geometry().x()) << "spinner on the right in Arabic";
        } else {
            EXPECT_LT(spinner->geometry().x(), text->geometry().x()) << "spinner on the left in English";
        }
        ASSERT_TRUE(waitUntil([&] { return !page()->isLoading(); }));
    }
}

// Writes the login page in each language to TPOS_SCREENSHOT_DIR (docs/ when run by hand).
TEST_F(LoginPageUi, Screenshots) {
    const QString folder = screenshotFolder();
    const ScopedAppTheme theme;
    // The page built again under the theme, as at start-up, where the theme comes before any page.
    setLanguage("en");
    settleUi();
    for (const char* language : {"ar", "en"}) {
        setLanguage(language);
        QTest::keyClicks(phone(), QStringLiteral("50001234"));
        QTest::keyClicks(password(), QStringLiteral("secret"));
        settleUi();
        const QString file =
            QDir(folder).filePath(QStringLiteral("login_%1.png").arg(QString::fromLatin1(language)));
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
        password()->clear();
        submit()->click();
        settleUi();
        const QString refused =
            QDir(folder).filePath(QStringLiteral("login_%1_error.png").arg(QString::fromLatin1(language)));
        EXPECT_TRUE(window.grab().save(refused)) << refused.toStdString();
    }
    // The low screen, refused: the card stands lower, its button where it was before the refusal.
    window.resize(1024, 600);
    for (const char* language : {"ar", "en"}) {
        setLanguage(language);
        QTest::keyClicks(phone(), QStringLiteral("50001234"));
        submit()->click();
        settleUi();
        const QString file = QDir(folder).filePath(
            QStringLiteral("login_%1_1024x600_error.png").arg(QString::fromLatin1(language)));
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    }
}

// At 1280x720 an error keeps the card inside the window (no scroll bar, the button in view), the
// phone prefix keeps its reading order inside Arabic text, and the sign-in arrow follows the
// reading direction.
TEST_F(LoginPageUi, FitsTheWindowWithAnErrorInBothDirections) {
    window.resize(1280, 720);
    QImage arrows[2];
    int index = 0;
    for (const char* language : {"ar", "en"}) {
        setLanguage(language);
        submit()->click(); // nothing typed: the phone message, which names +965
        settleUi();
        ASSERT_FALSE(shownError().isEmpty()) << language;
        auto* text = find<QLabel>("AppErrorMessage");
        EXPECT_TRUE(text->text().contains(QChar(0x2066) + QStringLiteral("+965") + QChar(0x2069)))
            << language;
        auto* scroll = page()->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << language;
        const QRect button(submit()->mapTo(page(), QPoint(0, 0)), submit()->size());
        EXPECT_TRUE(page()->rect().contains(button)) << language << ": the button is not cut off";
        arrows[index++] = submit()->icon().pixmap(24, 24).toImage();
    }
    EXPECT_EQ(arrows[0], arrows[1].mirrored(true, false)) << "the arrow is mirrored in Arabic";
}

// The card fits the small screens the terminal runs on, in both languages, with and without an
// error: no scroll bar, and the sign-in button wholly inside the window.
TEST_F(LoginPageUi, TheCardAndItsButtonFitAt1024x600And1280x720) {
    const ScopedAppTheme theme; // the program's typeface and sizes
    struct Size {
        int width;
        int height;
    };
    for (const Size size : {Size{1024, 600}, Size{1280, 720}}) {
        window.resize(size.width, size.height);
        for (const char* language : {"ar", "en"}) {
            setLanguage(language);
            for (const bool withError : {false, true}) {
                if (withError) {
                    submit()->click(); // nothing typed: the phone message
                    settleUi();
                    ASSERT_FALSE(shownError().isEmpty());
                }
                const std::string why = std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                                        language + (withError ? " with an error" : "");
                auto* scroll = page()->findChild<QScrollArea*>();
                ASSERT_NE(scroll, nullptr);
                EXPECT_EQ(page()->height(), size.height) << why;
                EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << why;
                const QRect button(submit()->mapTo(page(), QPoint(0, 0)), submit()->size());
                EXPECT_TRUE(page()->rect().contains(button)) << why << ": the button is cut off";
                if (withError) {
                    auto* message = find<QLabel>("AppErrorMessage");
                    const QRect error(message->mapTo(page(), QPoint(0, 0)), message->size());
                    EXPECT_TRUE(page()->rect().contains(error)) << why << ": the reason is out of view";
                }
            }
        }
    }
}

// The sign-in button stays under the finger that tapped it: a refusal that comes (after the busy
// row) or goes takes its room above the button, which keeps its place in the window, in both
// languages on both screens.
TEST_F(LoginPageUi, TheSignInButtonStaysPutWhenARefusalComesAndGoes) {
    const ScopedAppTheme theme;
    for (const QSize size : {QSize(1280, 720), QSize(1024, 600)}) {
        window.resize(size);
        for (const char* language : {"ar", "en"}) {
            setLanguage(language);
            const std::string why =
                std::to_string(size.width()) + "x" + std::to_string(size.height()) + " " + language;
            fill(QStringLiteral("50001234"), QStringLiteral("not-the-password"));
            settleUi();
            const auto buttonTop = [&] { return submit()->mapTo(&window, QPoint(0, 0)); };
            const QPoint before = buttonTop();
            submit()->click();
            ASSERT_TRUE(waitUntil([&] { return !page()->isLoading() && !shownError().isEmpty(); })) << why;
            settleUi();
            EXPECT_EQ(buttonTop(), before) << why << ": the refusal moved the button";
            auto* message = find<QLabel>("AppErrorMessage");
            const QRect error(message->mapTo(page(), QPoint(0, 0)), message->size());
            EXPECT_TRUE(page()->rect().contains(error)) << why << ": the reason is out of view";
            EXPECT_LT(error.bottom(), submit()->mapTo(page(), QPoint(0, 0)).y()) << why;
            QTest::keyClick(password(), Qt::Key_A); // typing again takes the refusal away
            settleUi();
            ASSERT_TRUE(shownError().isEmpty()) << why;
            EXPECT_EQ(buttonTop(), before) << why << ": the refusal's going moved the button";
        }
    }
}

TEST_F(LoginPageUi, AnOfflineTerminalSaysSo) {
    auto connectivity = std::make_shared<ManualConnectivityMonitor>(false);
    LoginPage offline(container.read(loginControllerProvider), root, connectivity);
    auto* notice = offline.findChild<QLabel*>(QStringLiteral("LoginOfflineNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(&offline));
    connectivity->setConnected(true);
    EXPECT_FALSE(notice->isVisibleTo(&offline));
}

TEST_F(LoginPageUi, TheLanguageSwitchAboveTheCardChangesTheLanguage) {
    auto* switcher = find<AppLanguageSwitcher>("LoginLanguageSwitcher");
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->selectedCode(), "ar");
    switcher->englishSegment()->click();
    settleUi();
    EXPECT_EQ(container.read(localeStateProvider)->languageCode(), "en");
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(find<AppLanguageSwitcher>("LoginLanguageSwitcher")->selectedCode(), "en");
}

// The whole program on the test back-office, counting the downloads of the register context: with a
// real catalogue each one is megabytes and seconds of work.
using SignInContextDownloadsUi = TerminalFixture;

TEST_F(SignInContextDownloadsUi, AnOnlineSignInDownloadsTheRegisterContextOnce) {
    const QString bootstrapPath = QStringLiteral("/api/pos/bootstrap");
    start();
    ASSERT_TRUE(reaches("/login"));
    backoffice->clearRequests();
    auto* page = qobject_cast<LoginPage*>(terminal->root->router()->currentPage());
    ASSERT_NE(page, nullptr);
    QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("LoginPhoneField")),
                     QStringLiteral("50001234"));
    QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("LoginPasswordField")),
                     QString::fromLatin1(TestBackoffice::demoPassword));
    page->findChild<AppButton*>(QStringLiteral("LoginSubmit"))->click();
    ASSERT_TRUE(reaches("/employee-selection"));
    // Whatever the staff selection and the screens after it read of the context, loaded to the end.
    settleContextLoads(terminal->container);
    const std::shared_ptr<PosBootstrapController> context =
        terminal->container.read(posBootstrapControllerProvider);
    ASSERT_TRUE(context->current());
    EXPECT_EQ(backoffice->requestsTo(bootstrapPath).size(), 1)
        << "the first synchronisation's download is the one published";

    // Only that once: a reload from scratch afterwards (a register change, a retry) asks the server.
    await(context->build());
    EXPECT_EQ(backoffice->requestsTo(bootstrapPath).size(), 2);
}

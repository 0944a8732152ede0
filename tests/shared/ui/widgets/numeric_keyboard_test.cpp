#include "kit_fixture.h"

#include "shared/ui/widgets/numeric_keyboard.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

using namespace tpos;
using namespace kit_test;

TEST(NumericEntry, KeySequences) {
    struct Case {
        const char* keys;
        const char* text;
        std::optional<Fils> fils;
    };
    const Case cases[] = {
        {"005", "5", 5000},
        {".5", "0.5", 500},
        {"1.2345", "1.234", 1234},
        {"12.5", "12.5", 12500},
        {"", "", 0},
        {"5.", "5.", std::nullopt},
        {"..3", "0.3", 300},
        {"1.2.3", "1.23", 1230},
        {"0.", "0.", std::nullopt},
        {"00.05", "0.05", 50},
        {"9999999999999", "999999999", 999999999000},
        {"123456789.999", "123456789.999", 123456789999},
    };
    for (const Case& c : cases) {
        NumericEntry entry;
        for (const char key : std::string(c.keys))
            entry.addKey(QLatin1Char(key));
        EXPECT_EQ(entry.text(), QString::fromLatin1(c.text)) << c.keys;
        EXPECT_EQ(entry.fils(), c.fils) << c.keys;
    }
    NumericEntry entry;
    EXPECT_EQ(entry.displayText(), "0");
    for (const char key : std::string("7.25"))
        entry.addKey(QLatin1Char(key));
    entry.backspace();
    EXPECT_EQ(entry.text(), "7.2");
    entry.clear();
    EXPECT_EQ(entry.text(), "");
}

TEST(NumericEntry, StartsFromTheInitialAmount) {
    struct Case {
        std::optional<Fils> initial;
        const char* text;
    };
    for (const Case& c : {Case{1250, "1.25"}, Case{2000, "2"}, Case{500, "0.5"}, Case{0, ""}, Case{-300, ""},
                          Case{std::nullopt, ""}, Case{7250, "7.25"}}) {
        EXPECT_EQ(NumericEntry(c.initial).text(), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(NumericEntry::trimTrailingZeros("10"), "10") << "no point: unchanged";
    EXPECT_EQ(NumericEntry::trimTrailingZeros("10.000"), "10");
}

namespace {
struct KeypadRun {
    bool done = false;
    std::optional<Fils> fils;
    std::optional<double> value;
};

QCoro::Task<> askFils(QWidget* page, KeypadRun* run, std::optional<Fils> initial) {
    run->fils = co_await showNumericFilsKeyboard(page, initial, QStringLiteral("Delivery fee"));
    run->done = true;
}

QCoro::Task<> askPercent(QWidget* page, KeypadRun* run, double initial) {
    run->value = co_await showNumericKeyboard(page, QStringLiteral("Discount %"), initial);
    run->done = true;
}

NumericKeyboardSheet* keypad(const QWidget& window) {
    return window.findChild<NumericKeyboardSheet*>();
}

void tap(NumericKeyboardSheet* sheet, const QString& name) {
    auto* key = sheet->findChild<QAbstractButton*>(name);
    ASSERT_NE(key, nullptr) << name.toStdString();
    QTest::mouseClick(key, Qt::LeftButton);
}
} // namespace

TEST(NumericKeyboardUi, TypedAmountComesBackInFils) {
    for (const char* language : {"ar", "en"}) {
        KitWindow app(language);
        auto* field = new QLineEdit(app.router);
        field->setFocus();
        KeypadRun run;
        auto task = askFils(app.router, &run, std::nullopt);
        settle();
        NumericKeyboardSheet* sheet = keypad(app.window);
        ASSERT_NE(sheet, nullptr);
        for (const char* key : {"NumericKey_1", "NumericKey_2", "NumericKey_.", "NumericKey_5"})
            tap(sheet, key);
        EXPECT_EQ(sheet->findChild<QLabel*>("NumericKeyboardDisplay")->text(), "12.5");
        EXPECT_EQ(sheet->findChild<QLabel*>("NumericKeyboardCurrency")->text(),
                  QLatin1String(language) == QLatin1String("ar") ? QStringLiteral("د.ك")
                                                                 : QStringLiteral("KWD"))
            << "the sign of the screen's language";
        for (QAbstractButton* key : sheet->findChildren<QAbstractButton*>()) {
            EXPECT_EQ(key->focusPolicy(), Qt::NoFocus)
                << key->objectName().toStdString() << " never takes the focus";
        }
        // The clear key says what it does in the screen's language, in words, not with a glyph
        // that reads as a menu.
        auto* clear = sheet->findChild<QAbstractButton*>("NumericKeyClear");
        ASSERT_NE(clear, nullptr);
        EXPECT_EQ(clear->text(), QString(language) == "ar" ? QStringLiteral("مسح") : QStringLiteral("Clear"));
        EXPECT_TRUE(clear->icon().isNull());
        EXPECT_EQ(clear->accessibleName(), clear->text());
        // Rows follow the layout direction: "1" is at the right in Arabic.
        const int one = sheet->findChild<QAbstractButton*>("NumericKey_1")->x();
        const int three = sheet->findChild<QAbstractButton*>("NumericKey_3")->x();
        EXPECT_EQ(one > three, QString(language) == "ar") << language;
        tap(sheet, "NumericKeyboardConfirm");
        EXPECT_TRUE(waitUntil([&] { return run.done; }));
        EXPECT_EQ(run.fils, Fils{12500});
    }
}

TEST(NumericKeyboardUi, ConfirmWaitsForADigitAfterThePointAndCancelAnswersNothing) {
    KitWindow app;
    KeypadRun run;
    auto task = askFils(app.router, &run, 2000);
    settle();
    NumericKeyboardSheet* sheet = keypad(app.window);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->entry().text(), "2");
    tap(sheet, "NumericKey_.");
    tap(sheet, "NumericKeyboardConfirm");
    settle();
    EXPECT_FALSE(run.done) << "\"2.\" cannot be read: the sheet stays";
    tap(sheet, "NumericKeyBackspace");
    tap(sheet, "NumericKeyClear");
    EXPECT_EQ(sheet->findChild<QLabel*>("NumericKeyboardDisplay")->text(), "0");
    tap(sheet, "NumericKeyboardConfirm");
    EXPECT_TRUE(waitUntil([&] { return run.done; }));
    EXPECT_EQ(run.fils, Fils{0}) << "an empty entry confirms 0 fils";

    for (int way = 0; way < 2; ++way) {
        KeypadRun cancelled;
        auto again = askFils(app.router, &cancelled, 500);
        settle();
        NumericKeyboardSheet* open = keypad(app.window);
        ASSERT_NE(open, nullptr);
        if (way == 0) {
            tap(open, "NumericKeyboardCancel");
        } else {
            QTest::mouseClick(open->barrier(), Qt::LeftButton, {}, QPoint(10, 10));
        }
        EXPECT_TRUE(waitUntil([&] { return cancelled.done; }));
        EXPECT_FALSE(cancelled.fils.has_value());
        settle();
    }
}

TEST(NumericKeyboardUi, PercentKeypadReturnsADecimal) {
    KitWindow app;
    struct Case {
        double initial;
        const char* startText;
    };
    for (const Case& c : {Case{0, ""}, Case{7.25, "7.25"}}) {
        KeypadRun run;
        auto task = askPercent(app.router, &run, c.initial);
        settle();
        NumericKeyboardSheet* sheet = keypad(app.window);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->entry().text(), QString::fromLatin1(c.startText));
        EXPECT_EQ(sheet->findChild<QLabel*>("NumericKeyboardCurrency")->text(), "%");
        sheet->press(QLatin1Char('C'));
        for (QChar key : QStringLiteral("12.5"))
            sheet->press(key);
        sheet->press(QLatin1Char('='));
        EXPECT_TRUE(waitUntil([&] { return run.done; }));
        ASSERT_TRUE(run.value.has_value());
        EXPECT_DOUBLE_EQ(*run.value, 12.5);
        settle();
    }
}

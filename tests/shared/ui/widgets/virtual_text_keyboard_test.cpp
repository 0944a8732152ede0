#include "kit_fixture.h"

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/widgets/virtual_text_keyboard.h"
#include "support/root_view_support.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tpos;
using namespace kit_test;

namespace {
struct KeyboardRun {
    bool done = false;
    std::optional<QString> answer;
};

QCoro::Task<> openKeyboard(QWidget* page, QLineEdit* field, KeyboardRun* run, bool numeric) {
    run->answer = co_await showVirtualTextKeyboard(page, field, QStringLiteral("Customer name"), numeric);
    run->done = true;
}

QCoro::Task<> openNoteKeyboard(QWidget* page, QPlainTextEdit* field, KeyboardRun* run) {
    run->answer = co_await showVirtualTextKeyboard(page, field, QStringLiteral("Notes"));
    run->done = true;
}

class VirtualTextKeyboardUi : public ::testing::Test {
protected:
    void open(bool numeric = false, const char* language = "ar") {
        app = std::make_unique<KitWindow>(language);
        field = new QLineEdit(app->router);
        field->setGeometry(10, 10, 400, 40);
        field->show();
        field->setFocus();
        task.emplace(openKeyboard(app->router, field, &run, numeric));
        settle();
        sheet = app->window.findChild<VirtualTextKeyboardSheet*>();
        ASSERT_NE(sheet, nullptr);
    }
    void press(const QString& key) {
        QPushButton* button = sheet->key(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void pressAll(const QStringList& keys) {
        for (const QString& key : keys)
            press(key);
    }
    // A keyboard still up at the end goes with its window. The coroutine awaiting it resumes after
    // that and writes its answer into `run`, so the test waits for it while `run` is still here.
    void TearDown() override {
        app.reset();
        if (task && !task->isReady())
            EXPECT_TRUE(waitUntil([&] { return task->isReady(); })) << "the awaiting code never resumed";
    }

    std::unique_ptr<KitWindow> app;
    QLineEdit* field = nullptr;
    KeyboardRun run;
    std::optional<QCoro::Task<>> task;
    VirtualTextKeyboardSheet* sheet = nullptr;
};
} // namespace

TEST_F(VirtualTextKeyboardUi, TypesArabicAndEnglishAtTheCursor) {
    open();
    EXPECT_TRUE(sheet->isArabicLayout()) << "every opening starts Arabic";
    pressAll({"س", "ل", "ا", "م", "space"});
    EXPECT_EQ(field->text(), "سلام ");
    press("language");
    EXPECT_FALSE(sheet->isArabicLayout());
    pressAll({"a", "shift", "b"});
    EXPECT_EQ(field->text(), "سلام aB");
    EXPECT_TRUE(sheet->isShiftOn()) << "shift stays on after typing";
    EXPECT_EQ(sheet->key("c")->text(), "C") << "labels show capitals while shift is on";
    press("language");
    EXPECT_FALSE(sheet->isShiftOn()) << "switching layouts turns shift off";
    press("language");
    EXPECT_FALSE(sheet->isShiftOn());
    // Typing over a selected range replaces it.
    field->setSelection(0, 4);
    press("1");
    EXPECT_EQ(field->text(), "1 aB");
    EXPECT_EQ(field->cursorPosition(), 1);
    EXPECT_TRUE(field->hasFocus()) << "keys never take the focus";
    for (QPushButton* key : sheet->findChildren<QPushButton*>())
        EXPECT_EQ(key->focusPolicy(), Qt::NoFocus);
}

// Shift shows that it is on: its key turns white like a letter key, and back to the grey-blue of the
// other control keys when it goes off.
TEST_F(VirtualTextKeyboardUi, ShiftKeyIsWhiteWhileOn) {
    const ScopedAppTheme theme;
    open(false, "en");
    const auto fill = [this] {
        QPushButton* shift = sheet->key(QStringLiteral("shift"));
        const QImage image = shift->grab().toImage();
        // Clear of the glyph in the middle and of the rounded corners.
        return image.pixelColor(4, image.height() / 2).rgb();
    };
    EXPECT_EQ(fill(), QColor::fromRgb(AppColors::keyboardControlKey).rgb()) << "off";
    press(QStringLiteral("shift"));
    settle();
    EXPECT_EQ(fill(), QColor(Qt::white).rgb()) << "on";
    press(QStringLiteral("shift"));
    settle();
    EXPECT_EQ(fill(), QColor::fromRgb(AppColors::keyboardControlKey).rgb()) << "off again";
}

TEST_F(VirtualTextKeyboardUi, BackspaceRemovesWholeCharacters) {
    open();
    struct Case {
        const char* why;
        QString text;
        int cursor;
        int selectFrom; // -1: no selection
        int selectLength;
        QString after;
        int cursorAfter;
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two code units
    const QString combined = QStringLiteral("e\u0301");          // e with a combining acute accent
    const Case cases[] = {
        {"an emoji goes whole", QStringLiteral("a") + emoji, 3, -1, 0, QStringLiteral("a"), 1},
        {"a combining sequence goes whole", QStringLiteral("caf") + combined, 5, -1, 0, QStringLiteral("caf"),
         3},
        {"lam-alef is two letters", QStringLiteral("لا"), 2, -1, 0, QStringLiteral("ل"), 1},
        {"Arabic in the middle", QStringLiteral("محمد"), 2, -1, 0, QStringLiteral("ممد"), 1},
        {"at the start nothing", QStringLiteral("abc"), 0, -1, 0, QStringLiteral("abc"), 0},
        {"a selection goes", QStringLiteral("abcdef"), 0, 1, 3, QStringLiteral("aef"), 1},
        {"empty stays empty", QString(), 0, -1, 0, QString(), 0},
    };
    for (const Case& c : cases) {
        field->setText(c.text);
        field->setCursorPosition(c.cursor);
        if (c.selectFrom >= 0) field->setSelection(c.selectFrom, c.selectLength);
        press("backspace");
        EXPECT_EQ(field->text(), c.after) << c.why;
        EXPECT_EQ(field->cursorPosition(), c.cursorAfter) << c.why;
    }
    // The "لا" key types two letters and moves the cursor by two.
    field->setText(QStringLiteral("س"));
    field->setCursorPosition(1);
    press("لا");
    EXPECT_EQ(field->text(), "سلا");
    EXPECT_EQ(field->cursorPosition(), 3);
}

TEST_F(VirtualTextKeyboardUi, CursorKeysStepOverCharactersAndStopAtTheEnds) {
    open();
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    field->setText(QStringLiteral("a") + emoji + QStringLiteral("b"));
    field->setCursorPosition(4);
    press("right");
    EXPECT_EQ(field->cursorPosition(), 4) << "right at the end changes nothing";
    press("left");
    EXPECT_EQ(field->cursorPosition(), 3);
    press("left");
    EXPECT_EQ(field->cursorPosition(), 1) << "never inside the surrogate pair";
    press("left");
    press("left");
    EXPECT_EQ(field->cursorPosition(), 0) << "left at the start changes nothing";
    press("right");
    press("right");
    EXPECT_EQ(field->cursorPosition(), 3);
    press("clear");
    EXPECT_EQ(field->text(), "");
}

TEST_F(VirtualTextKeyboardUi, RowsRunLeftToRightInBothLanguages) {
    for (const char* language : {"ar", "en"}) {
        open(false, language);
        EXPECT_LT(sheet->key("1")->x(), sheet->key("2")->x()) << language;
        EXPECT_LT(sheet->key("ض")->x(), sheet->key("د")->x())
            << language << ": ض is the first key of its row";
        EXPECT_LT(sheet->key("shift")->x(), sheet->key("backspace")->x()) << language;
        sheet->dismiss();
        EXPECT_TRUE(waitUntil([&] { return run.done; }));
        run = {};
    }
}

// Done, space and clear all speak the screen's language, whichever letters the keyboard shows.
TEST_F(VirtualTextKeyboardUi, ItsOwnKeysSpeakTheScreensLanguage) {
    const struct {
        const char* language;
        const char* done;
        const char* space;
        const char* clear;
    } cases[] = {{"en", "Done", "Space", "Clear all"}, {"ar", "تم", "مسافة", "مسح الكل"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        open(false, c.language);
        const auto label = [this](const char* name) {
            auto* key = sheet->findChild<QPushButton*>(QStringLiteral("VirtualKey_") + QLatin1String(name));
            return key ? key->text() : QStringLiteral("(no key)");
        };
        EXPECT_EQ(label("done"), QString::fromUtf8(c.done));
        EXPECT_EQ(label("space"), QString::fromUtf8(c.space));
        EXPECT_EQ(label("clear"), QString::fromUtf8(c.clear));
        sheet->dismiss();
        EXPECT_TRUE(waitUntil([&] { return run.done; }));
        run = {};
    }
}

TEST_F(VirtualTextKeyboardUi, DoneAnswersTheTextAndATapOutsideKeepsIt) {
    open();
    pressAll({"ب", "ا", "ب"});
    press("done");
    EXPECT_TRUE(waitUntil([&] { return run.done; }));
    EXPECT_EQ(run.answer, QStringLiteral("باب"));

    run = {};
    task.emplace(openKeyboard(app->router, field, &run, false));
    settle();
    sheet = app->window.findChild<VirtualTextKeyboardSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->barrierColor().alpha(), 0) << "the page stays visible";
    press("ت");
    QTest::mouseClick(sheet->barrier(), Qt::LeftButton, {}, QPoint(600, 20));
    EXPECT_TRUE(waitUntil([&] { return run.done; }));
    EXPECT_FALSE(run.answer.has_value());
    EXPECT_EQ(field->text(), "بابت") << "what was typed stays";
}

TEST_F(VirtualTextKeyboardUi, DigitPadTypesPlusAnywhere) {
    open(true);
    EXPECT_EQ(sheet->key("language"), nullptr);
    EXPECT_EQ(sheet->key("ض"), nullptr);
    pressAll({"+", "9", "6", "5", "+", "0"});
    EXPECT_EQ(field->text(), "+965+0");
    press("backspace");
    EXPECT_EQ(field->text(), "+965+");
    EXPECT_LT(sheet->key("1")->x(), sheet->key("3")->x()) << "left to right in Arabic too";
    press("done");
    EXPECT_TRUE(waitUntil([&] { return run.done; }));
    EXPECT_EQ(run.answer, QStringLiteral("+965+"));
}

// Over a field of several lines the keyboard edits the same way and has a new-line key; a line break
// is one character for backspace and the cursor keys. A line field has no new-line key.
TEST_F(VirtualTextKeyboardUi, AFieldOfSeveralLinesGetsTheNewLineKey) {
    open();
    EXPECT_EQ(sheet->key("newLine"), nullptr) << "a line field takes no line break";
    press("done");
    ASSERT_TRUE(waitUntil([&] { return run.done; }));

    auto* note = new QPlainTextEdit(app->router);
    note->setGeometry(10, 60, 400, 90);
    note->show();
    note->setFocus();
    run = {};
    task.emplace(openNoteKeyboard(app->router, note, &run));
    settle();
    sheet = app->window.findChild<VirtualTextKeyboardSheet*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->key("newLine"), nullptr);
    pressAll({"ب", "newLine", "ا"});
    EXPECT_EQ(note->toPlainText(), QStringLiteral("ب\nا"));
    press("left");
    press("backspace");
    EXPECT_EQ(note->toPlainText(), QStringLiteral("با")) << "the line break goes in one step";
    EXPECT_EQ(note->textCursor().position(), 1);
    press("right");
    press("space");
    EXPECT_EQ(note->toPlainText(), QStringLiteral("با "));
    press("clear");
    EXPECT_TRUE(note->toPlainText().isEmpty());
    pressAll({"ت", "newLine"});
    press("done");
    ASSERT_TRUE(waitUntil([&] { return run.done; }));
    EXPECT_EQ(run.answer, QStringLiteral("ت\n"));
}

// A field that goes while its keyboard is up (its page closed or rebuilt) takes the keyboard with
// it: the keys would type into nothing, so the awaiting code resumes with no answer. A new field
// gets a keyboard of its own.
TEST_F(VirtualTextKeyboardUi, TheKeyboardClosesWithItsField) {
    open();
    press("ب");
    QPointer<VirtualTextKeyboardSheet> shown(sheet);
    delete field;
    field = nullptr;
    EXPECT_TRUE(waitUntil([&] { return run.done; }));
    EXPECT_FALSE(run.answer.has_value());
    EXPECT_TRUE(waitUntil([&] { return shown.isNull(); })) << "the sheet is deleted";
    EXPECT_EQ(app->overlay()->topPanel(), nullptr);

    auto* note = new QPlainTextEdit(app->router);
    note->setGeometry(10, 60, 400, 90);
    note->show();
    run = {};
    task.emplace(openNoteKeyboard(app->router, note, &run));
    settle();
    shown = app->window.findChild<VirtualTextKeyboardSheet*>();
    ASSERT_FALSE(shown.isNull());
    delete note;
    EXPECT_TRUE(waitUntil([&] { return run.done; })) << "a field of several lines too";
    EXPECT_FALSE(run.answer.has_value());
    EXPECT_TRUE(waitUntil([&] { return shown.isNull(); }));

    field = new QLineEdit(app->router);
    field->setGeometry(10, 10, 400, 40);
    field->show();
    run = {};
    task.emplace(openKeyboard(app->router, field, &run, false));
    settle();
    sheet = app->window.findChild<VirtualTextKeyboardSheet*>();
    ASSERT_NE(sheet, nullptr);
    pressAll({"ت", "done"});
    EXPECT_TRUE(waitUntil([&] { return run.done; }));
    EXPECT_EQ(run.answer, QStringLiteral("ت"));
}

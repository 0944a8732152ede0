#include "shared/ui/widgets/virtual_text_keyboard.h"

#include "shared/ui/theme/app_colors.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/kit_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QVBoxLayout>

namespace tpos {

namespace {
const QStringList digitRow{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
const QStringList arabicRow1{"ض", "ص", "ث", "ق", "ف", "غ", "ع", "ه", "خ", "ح", "ج", "د"};
const QStringList arabicRow2{"ش", "س", "ي", "ب", "ل", "ا", "ت", "ن", "م", "ك", "ط"};
const QStringList arabicRow3{"ئ", "ء", "ؤ", "ر", "لا", "ى", "ة", "و", "ز", "ظ", "ذ"};
const QStringList englishRow1{"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"};
const QStringList englishRow2{"a", "s", "d", "f", "g", "h", "j", "k", "l"};
const QStringList englishRow3{"z", "x", "c", "v", "b", "n", "m"};

constexpr int keyHeight = 44;

struct Range {
    int start;
    int end;
};

// The selection, or the cursor collapsed, of the field.
Range rangeOf(const QLineEdit* field) {
    if (field->hasSelectedText()) {
        const int start = field->selectionStart();
        return {start, start + static_cast<int>(field->selectedText().size())};
    }
    const int cursor = field->cursorPosition();
    return {cursor, cursor};
}

void setTextAndCursor(QLineEdit* field, const QString& text, int cursor) {
    field->setText(text);
    field->setCursorPosition(cursor);
}
} // namespace

int KeyboardEditing::previousBoundary(const QString& text, int position) {
    if (position <= 0) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(std::min<int>(position, text.size()));
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : static_cast<int>(previous);
}

int KeyboardEditing::nextBoundary(const QString& text, int position) {
    if (position >= text.size()) return static_cast<int>(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(std::max(position, 0));
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? static_cast<int>(text.size()) : static_cast<int>(next);
}

void KeyboardEditing::type(QLineEdit* field, const QString& typed) {
    const Range range = rangeOf(field);
    QString text = field->text();
    text.replace(range.start, range.end - range.start, typed);
    setTextAndCursor(field, text, range.start + static_cast<int>(typed.size()));
}

void KeyboardEditing::backspace(QLineEdit* field) {
    QString text = field->text();
    if (text.isEmpty()) return;
    const Range range = rangeOf(field);
    if (range.start != range.end) {
        text.remove(range.start, range.end - range.start);
        setTextAndCursor(field, text, range.start);
        return;
    }
    if (range.start <= 0) return;
    const int from = previousBoundary(text, range.start);
    text.remove(from, range.start - from);
    setTextAndCursor(field, text, from);
}

void KeyboardEditing::cursorLeft(QLineEdit* field) {
    const Range range = rangeOf(field);
    if (range.start <= 0) return;
    field->setCursorPosition(previousBoundary(field->text(), range.start));
}

void KeyboardEditing::cursorRight(QLineEdit* field) {
    const Range range = rangeOf(field);
    if (range.start < 0 || range.start >= field->text().size()) return;
    field->setCursorPosition(nextBoundary(field->text(), range.start));
}

void KeyboardEditing::clear(QLineEdit* field) {
    field->clear();
}

// A plain text document counts a line break as one position, as its text does.
void KeyboardEditing::type(QPlainTextEdit* field, const QString& typed) {
    QTextCursor cursor = field->textCursor();
    cursor.insertText(typed);
    field->setTextCursor(cursor);
}

void KeyboardEditing::backspace(QPlainTextEdit* field) {
    QTextCursor cursor = field->textCursor();
    if (!cursor.hasSelection()) {
        const int at = cursor.position();
        if (at <= 0) return;
        cursor.setPosition(previousBoundary(field->toPlainText(), at), QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    field->setTextCursor(cursor);
}

void KeyboardEditing::cursorLeft(QPlainTextEdit* field) {
    QTextCursor cursor = field->textCursor();
    const int from = cursor.selectionStart();
    cursor.setPosition(from <= 0 ? 0 : previousBoundary(field->toPlainText(), from));
    field->setTextCursor(cursor);
}

void KeyboardEditing::cursorRight(QPlainTextEdit* field) {
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(nextBoundary(field->toPlainText(), cursor.selectionStart()));
    field->setTextCursor(cursor);
}

void KeyboardEditing::clear(QPlainTextEdit* field) {
    field->clear();
}

VirtualTextKeyboardSheet::VirtualTextKeyboardSheet(QWidget* context, QLineEdit* field, const QString& title,
                                                   bool isNumericOnly)
    : BottomSheet(context), _field(field), _numericOnly(isNumericOnly) {
    closeWithField(field);
    build(title);
}

VirtualTextKeyboardSheet::VirtualTextKeyboardSheet(QWidget* context, QPlainTextEdit* field,
                                                   const QString& title)
    : BottomSheet(context), _numericOnly(false), _block(field) {
    closeWithField(field);
    build(title);
}

void VirtualTextKeyboardSheet::closeWithField(QWidget* field) {
    // Without its field the keys would type into nothing: the keyboard closes without an answer.
    if (!field) {
        finish(std::nullopt);
        return;
    }
    connect(field, &QObject::destroyed, this, [this] { finish(std::nullopt); });
}

void VirtualTextKeyboardSheet::typeText(const QString& typed) {
    if (_field)
        KeyboardEditing::type(_field, typed);
    else if (_block)
        KeyboardEditing::type(_block, typed);
}

void VirtualTextKeyboardSheet::backspace() {
    if (_field)
        KeyboardEditing::backspace(_field);
    else if (_block)
        KeyboardEditing::backspace(_block);
}

void VirtualTextKeyboardSheet::cursorLeft() {
    if (_field)
        KeyboardEditing::cursorLeft(_field);
    else if (_block)
        KeyboardEditing::cursorLeft(_block);
}

void VirtualTextKeyboardSheet::cursorRight() {
    if (_field)
        KeyboardEditing::cursorRight(_field);
    else if (_block)
        KeyboardEditing::cursorRight(_block);
}

void VirtualTextKeyboardSheet::clearText() {
    if (_field)
        KeyboardEditing::clear(_field);
    else if (_block)
        KeyboardEditing::clear(_block);
}

QString VirtualTextKeyboardSheet::currentText() const {
    if (_field) return _field->text();
    return _block ? _block->toPlainText() : QString();
}

void VirtualTextKeyboardSheet::build(const QString& title) {
    setObjectName(QStringLiteral("VirtualTextKeyboardSheet"));
    // The page behind stays visible.
    setBarrierColor(Qt::transparent);
    setTakesFocus(false);
    setPanelColor(QColor::fromRgb(AppColors::keyboardPanel));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("VirtualKeyboardBar"));
    bar->setFixedHeight(40);
    AppTheme::setSurface(bar, AppTheme::Surface::keyboardBar);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 8, 0);
    auto* heading = new QLabel(title, bar);
    heading->setObjectName(QStringLiteral("VirtualKeyboardTitle"));
    AppTheme::setTextRole(heading, AppTheme::TextRole::body, AppTheme::Weight::bold);
    barRow->addWidget(heading, 1);
    auto* done = new QPushButton(KitTexts(this).keyboardDone(), bar);
    done->setObjectName(QStringLiteral("VirtualKey_done"));
    done->setFocusPolicy(Qt::NoFocus);
    AppTheme::setShape(done, AppTheme::Shape::barTextButton);
    connect(done, &QPushButton::clicked, this, [this] { finish(QVariant(currentText())); });
    barRow->addWidget(done);
    _allKeys << done;
    column->addWidget(bar);

    _keys = new QWidget(this);
    _keys->setObjectName(QStringLiteral("VirtualKeyboardKeys"));
    // Keyboard rows read left to right whatever the language of the screens.
    _keys->setLayoutDirection(Qt::LeftToRight);
    _keyColumn = new QVBoxLayout(_keys);
    _keyColumn->setContentsMargins(4, 8, 4, 8);
    _keyColumn->setSpacing(5);
    column->addWidget(_keys);
    rebuildKeys();
}

QPushButton* VirtualTextKeyboardSheet::key(const QString& label) const {
    for (QPushButton* key : _allKeys) {
        if (key->objectName() == QStringLiteral("VirtualKey_") + label) return key;
    }
    return nullptr;
}

QPushButton* VirtualTextKeyboardSheet::addKey(const QString& label, int stretch, QLayout* row,
                                              const QString& name) {
    auto* key = new QPushButton(label, _keys);
    key->setObjectName(QStringLiteral("VirtualKey_") + (name.isEmpty() ? label : name));
    key->setFocusPolicy(Qt::NoFocus);
    key->setFixedHeight(keyHeight);
    key->setMinimumWidth(10);
    key->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    static_cast<QHBoxLayout*>(row)->addWidget(key, stretch);
    _allKeys << key;
    return key;
}

QPushButton* VirtualTextKeyboardSheet::addCharacterKey(const QString& text, int stretch, QLayout* row) {
    const bool letter = text.at(0).isLetter() && text.at(0).unicode() < 0x80;
    QPushButton* key = addKey(_shift && letter ? text.toUpper() : text.toLower(), stretch, row, text);
    AppTheme::setShape(key, AppTheme::Shape::characterKey);
    connect(key, &QPushButton::clicked, this,
            [this, text] { typeText(_shift ? text.toUpper() : text.toLower()); });
    return key;
}

void VirtualTextKeyboardSheet::rebuildKeys() {
    for (QPushButton* key : _allKeys) {
        if (key->parentWidget() == _keys) key->deleteLater();
    }
    _allKeys.erase(std::remove_if(_allKeys.begin(), _allKeys.end(),
                                  [this](QPushButton* key) { return key->parentWidget() == _keys; }),
                   _allKeys.end());
    while (QLayoutItem* item = _keyColumn->takeAt(0)) {
        // A row is a layout: it is its own item.
        if (QLayout* row = item->layout()) {
            delete row;
        } else {
            delete item;
        }
    }
    if (_numericOnly) {
        addDigitPad();
        return;
    }
    addLetterRows();
    addControlRow();
}

QPushButton* VirtualTextKeyboardSheet::addIconKey(AppGlyph glyph, const QString& name, int stretch,
                                                  QLayout* row) {
    QPushButton* key = addKey(QString(), stretch, row, name);
    key->setIcon(AppIcons::glyph(glyph, AppTheme::color(AppTheme::Tone::onSurface)));
    key->setIconSize(QSize(22, 22));
    AppTheme::setShape(key, AppTheme::Shape::controlKey);
    return key;
}

void VirtualTextKeyboardSheet::addBackspaceKey(int stretch, QLayout* row) {
    QPushButton* key = addIconKey(AppGlyph::backspace, QStringLiteral("backspace"), stretch, row);
    connect(key, &QPushButton::clicked, this, [this] { backspace(); });
}

QHBoxLayout* VirtualTextKeyboardSheet::addKeyRow() {
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    _keyColumn->addLayout(row);
    return row;
}

// 1 to 9, then +, 0 and backspace.
void VirtualTextKeyboardSheet::addDigitPad() {
    const QStringList rows[3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}};
    for (const QStringList& keys : rows) {
        QHBoxLayout* row = addKeyRow();
        for (const QString& k : keys)
            addCharacterKey(k, 1, row);
    }
    QHBoxLayout* last = addKeyRow();
    QPushButton* plus = addCharacterKey(QStringLiteral("+"), 1, last);
    AppTheme::setTextRole(plus, AppTheme::TextRole::body, AppTheme::Weight::semibold);
    addCharacterKey(QStringLiteral("0"), 1, last);
    addBackspaceKey(1, last);
}

// The digits, then three rows of letters of the language; the last between shift and backspace.
void VirtualTextKeyboardSheet::addLetterRows() {
    QHBoxLayout* digits = addKeyRow();
    for (const QString& k : digitRow)
        addCharacterKey(k, 1, digits);
    const QStringList& first = _arabic ? arabicRow1 : englishRow1;
    const QStringList& second = _arabic ? arabicRow2 : englishRow2;
    const QStringList& third = _arabic ? arabicRow3 : englishRow3;
    QHBoxLayout* row1 = addKeyRow();
    for (const QString& k : first)
        addCharacterKey(k, 1, row1);
    QHBoxLayout* row2 = addKeyRow();
    row2->addSpacing(_arabic ? 8 : 12);
    for (const QString& k : second)
        addCharacterKey(k, 1, row2);
    row2->addSpacing(_arabic ? 8 : 12);
    QHBoxLayout* row3 = addKeyRow();
    // Arabic: 11 keys share a weight of 10 beside shift and backspace of 2 each (scaled by 11).
    const int sideStretch = _arabic ? 22 : 2;
    const int keyStretch = _arabic ? 10 : 1;
    QPushButton* shift = addIconKey(_shift ? AppGlyph::shiftFilled : AppGlyph::shift, QStringLiteral("shift"),
                                    sideStretch, row3);
    AppTheme::setSelected(shift, _shift);
    connect(shift, &QPushButton::clicked, this, [this] {
        _shift = !_shift;
        rebuildKeys();
    });
    for (const QString& k : third)
        addCharacterKey(k, keyStretch, row3);
    addBackspaceKey(sideStretch, row3);
}

// The language, the cursor keys, space, a new line (on a field of several lines) and clear.
void VirtualTextKeyboardSheet::addControlRow() {
    QHBoxLayout* controls = addKeyRow();
    QPushButton* language = addKey(_arabic ? QStringLiteral("English") : QStringLiteral("عربي"), 2, controls,
                                   QStringLiteral("language"));
    AppTheme::setShape(language, AppTheme::Shape::controlKey);
    connect(language, &QPushButton::clicked, this, [this] {
        _arabic = !_arabic;
        _shift = false;
        rebuildKeys();
    });
    QPushButton* left = addIconKey(AppGlyph::chevronLeft, QStringLiteral("left"), 2, controls);
    connect(left, &QPushButton::clicked, this, [this] { cursorLeft(); });
    QPushButton* space = addKey(KitTexts(this).keyboardSpace(), 5, controls, QStringLiteral("space"));
    AppTheme::setShape(space, AppTheme::Shape::spaceKey);
    connect(space, &QPushButton::clicked, this, [this] { typeText(QStringLiteral(" ")); });
    QPushButton* right = addIconKey(AppGlyph::chevronRight, QStringLiteral("right"), 2, controls);
    connect(right, &QPushButton::clicked, this, [this] { cursorRight(); });
    if (_block) {
        QPushButton* newLine = addIconKey(AppGlyph::newLine, QStringLiteral("newLine"), 2, controls);
        connect(newLine, &QPushButton::clicked, this, [this] { typeText(QStringLiteral("\n")); });
    }
    QPushButton* clear = addKey(KitTexts(this).keyboardClearAll(), 2, controls, QStringLiteral("clear"));
    AppTheme::setShape(clear, AppTheme::Shape::clearKey);
    connect(clear, &QPushButton::clicked, this, [this] { clearText(); });
}

QCoro::Task<std::optional<QString>> showVirtualTextKeyboard(QWidget* context, QLineEdit* field, QString title,
                                                            bool isNumericOnly) {
    auto* sheet = new VirtualTextKeyboardSheet(context, field, title, isNumericOnly);
    co_return co_await presentOverlayAs<QString>(sheet);
}

QCoro::Task<std::optional<QString>> showVirtualTextKeyboard(QWidget* context, QPlainTextEdit* field,
                                                            QString title) {
    auto* sheet = new VirtualTextKeyboardSheet(context, field, title);
    co_return co_await presentOverlayAs<QString>(sheet);
}

} // namespace tpos

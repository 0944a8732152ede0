#pragma once

#include "shared/ui/widgets/overlay_host.h"

#include <qcorotask.h>

#include <QPointer>
#include <optional>

class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace tpos {

enum class AppGlyph;

// Key-by-key editing of a line edit, as the on-screen keyboard does it. Every operation works on
// the field's selection, or on its cursor when nothing is selected, and never splits a character:
// backspace and the cursor keys step over a whole grapheme (a surrogate pair, a letter with its
// combining marks), so "لا" (two letters) takes two backspaces but an emoji takes one.
class KeyboardEditing {
public:
    // Replaces the selection (or inserts at the cursor) with `typed`; the cursor follows it.
    static void type(QLineEdit* field, const QString& typed);
    static void backspace(QLineEdit* field);
    static void cursorLeft(QLineEdit* field);
    static void cursorRight(QLineEdit* field);
    static void clear(QLineEdit* field);
    // The same on a field of several lines; a line break is one character.
    static void type(QPlainTextEdit* field, const QString& typed);
    static void backspace(QPlainTextEdit* field);
    static void cursorLeft(QPlainTextEdit* field);
    static void cursorRight(QPlainTextEdit* field);
    static void clear(QPlainTextEdit* field);
    // The grapheme boundary before / after `position` in `text`.
    static int previousBoundary(const QString& text, int position);
    static int nextBoundary(const QString& text, int position);
};

// The on-screen keyboard sheet over a line edit: a 40 high title bar with "تم" (done), then the keys
// on a grey-blue panel. Text mode: a digit row, the Arabic (or English) letter rows with shift and
// backspace, and a row with the language key, cursor left, space "مسافة", cursor right and clear
// "مسح الكل". Digit-pad mode: 1-9, "+", "0" and backspace. Rows run left to right in both languages;
// keys never take the focus, so the field keeps its cursor and selection. Every opening starts on
// the Arabic layout with shift off. Over a field of several lines the last row also has a new-line
// key. When the field is deleted while the keyboard is up, the keyboard closes without an answer.
class VirtualTextKeyboardSheet : public BottomSheet {
    Q_OBJECT
public:
    VirtualTextKeyboardSheet(QWidget* context, QLineEdit* field, const QString& title, bool isNumericOnly);
    VirtualTextKeyboardSheet(QWidget* context, QPlainTextEdit* field, const QString& title);

    bool isArabicLayout() const { return _arabic; }
    bool isShiftOn() const { return _shift; }
    bool isNumericOnly() const { return _numericOnly; }
    // The key whose label (as shown with shift off) is `label`; null when the layout has none.
    // Special keys: "shift", "backspace", "language", "left", "right", "space", "clear", "done".
    QPushButton* key(const QString& label) const;

private:
    void closeWithField(QWidget* field);
    void rebuildKeys();
    QPushButton* addIconKey(AppGlyph glyph, const QString& name, int stretch, QLayout* row);
    void addBackspaceKey(int stretch, QLayout* row);
    QHBoxLayout* addKeyRow();
    void addDigitPad();
    void addLetterRows();
    void addControlRow();
    QPushButton* addKey(const QString& label, int stretch, QLayout* row, const QString& name = {});
    QPushButton* addCharacterKey(const QString& text, int stretch, QLayout* row);
    void build(const QString& title);
    // The edited field, whichever kind it is.
    void typeText(const QString& typed);
    void backspace();
    void cursorLeft();
    void cursorRight();
    void clearText();
    QString currentText() const;

    QPointer<QLineEdit> _field;
    bool _numericOnly;
    bool _arabic = true;
    bool _shift = false;
    QWidget* _keys = nullptr;
    QVBoxLayout* _keyColumn = nullptr;
    QList<QPushButton*> _allKeys;
    QPointer<QPlainTextEdit> _block;
};

// Opens the keyboard over `field` and completes with the field's text when closed with "تم", none
// when closed any other way (a tap outside, a drag down). Edits stay in the field either way.
QCoro::Task<std::optional<QString>> showVirtualTextKeyboard(QWidget* context, QLineEdit* field, QString title,
                                                            bool isNumericOnly = false);
// The same over a field of several lines (letters, with the new-line key).
QCoro::Task<std::optional<QString>> showVirtualTextKeyboard(QWidget* context, QPlainTextEdit* field,
                                                            QString title);

} // namespace tpos

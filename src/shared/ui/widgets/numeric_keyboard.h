#pragma once

#include "core/money/fils_money.h"
#include "shared/ui/widgets/overlay_host.h"

#include <qcorotask.h>

#include <optional>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;

namespace tpos {

// The text typed on the numeric keypad: digits and at most one point, at most three digits after
// it and at most `maxWholeDigits` before it (so an amount always fits in fils).
class NumericEntry {
public:
    static constexpr int maxDecimals = 3;
    static constexpr int maxWholeDigits = 9;

    NumericEntry() = default;
    // Starts from an amount in fils: 1250 gives "1.25", 2000 "2", 500 "0.5"; 0, none or a negative
    // amount leave the entry empty.
    explicit NumericEntry(std::optional<Fils> initial);

    // A digit "0".."9" or ".". A leading zero is replaced by the next digit; "." on an empty entry
    // gives "0."; a second point, a fourth decimal or a tenth whole digit is ignored.
    void addKey(QChar key);
    void backspace();
    void clear() { _text.clear(); }
    const QString& text() const { return _text; }
    // What the display shows: the text, or "0" while empty.
    QString displayText() const { return _text.isEmpty() ? QStringLiteral("0") : _text; }
    // The amount in fils, 0 for an empty entry; none while the text ends with the point.
    std::optional<Fils> fils() const;

    // "1.250" → "1.25", "2.000" → "2"; a text without a point is returned as it is.
    static QString trimTrailingZeros(const QString& text);

private:
    QString _text;
};

// The keypad sheet: a title and Cancel, the entered amount (left to right) beside the currency,
// keys 1-9, Clear, 0, ".", a wide Backspace and a full-width Confirm. Keys never take the focus.
// Confirm closes with the amount in fils (as a qint64); nothing happens while the entry ends with
// the point.
class NumericKeyboardSheet : public BottomSheet {
    Q_OBJECT
public:
    // An empty `currency` shows the currency sign of the context's language.
    NumericKeyboardSheet(QWidget* context, const QString& title, std::optional<Fils> initial,
                         const QString& currency = {});

    const NumericEntry& entry() const { return _entry; }
    // Presses a key as a tap would: "0".."9", ".", "C" (clear), "<" (backspace), "=" (confirm).
    void press(QChar key);

private:
    QHBoxLayout* buildHeader(const QString& title);
    QFrame* buildDisplay(const QString& currency);
    QGridLayout* buildKeys();
    void refresh();

    NumericEntry _entry;
    QLabel* _display = nullptr;
};

// Opens the keypad for an amount in dinars and completes with it in fils (0 or more), or none when
// the sheet was cancelled, tapped outside or dragged down. `currency` is the label beside the
// number (by default the currency sign of the context's language: "د.ك", "KWD").
QCoro::Task<std::optional<Fils>> showNumericFilsKeyboard(QWidget* context, std::optional<Fils> initial,
                                                         QString title, QString currency = {});
// The same for a plain decimal value such as a percentage (label "%"): completes with the value, or
// none.
QCoro::Task<std::optional<double>> showNumericKeyboard(QWidget* context, QString title, double initial);

} // namespace tpos

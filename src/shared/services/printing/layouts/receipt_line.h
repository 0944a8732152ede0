#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tpos {

// Placement of a text inside its box; start and end follow the text's direction.
enum class ReceiptAlign { left, right, center, justify, start, end };

enum class ReceiptDirection { leftToRight, rightToLeft };

// One cell of a table row. Cell text is always laid out with a line-height multiplier of 1.2.
struct ReceiptCell {
    QString text;
    double flex = 1.0; // the cell's share of the row width
    bool bold = false;
    double size = 0; // font size before scaling
    ReceiptAlign align = ReceiptAlign::start;
    std::optional<ReceiptDirection> direction; // none: taken from the text
};

// One line of a printed document, in printer dots. Its kind is decided in this order: order box,
// seller box, separator, table row (cells not empty), else plain text.
struct ReceiptLine {
    bool separator = false;
    QString text;
    bool bold = false;
    double size = 0;
    ReceiptAlign align = ReceiptAlign::start;
    std::optional<ReceiptDirection> direction;
    double lineHeight = 1.0;
    QList<ReceiptCell> cells;
    bool dashed = false;
    bool bordered = false;
    bool strongBorder = false;
    bool columnDividers = false;
    double verticalPadding = 0;
    double cellInset = 0;
    double topGap = 0;
    double bottomGap = 0;
    bool orderBox = false;
    bool metaBox = false;
    QString orderNumber;
    QString orderTitle;
    QString sellerText;
    QString dateText;
    QString timeText;

    double gaps() const { return topGap + bottomGap; }
};

using ReceiptLines = QList<ReceiptLine>;

// Right to left when the text holds at least one character of the Arabic block.
ReceiptDirection receiptTextDirection(const QString& text);
bool holdsArabic(const QString& text);
// Whether the text's first visible character is a digit or a sign.
bool startsWithNumber(const QString& text);
// A number, or a number and one word (an amount and its currency) on each line: never broken.
bool isNumberUnit(const QString& text);

} // namespace tpos

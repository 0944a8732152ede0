#include "shared/services/printing/rendering/receipt_text_layout.h"

#include "shared/services/printing/rendering/receipt_fonts.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>
#include <cmath>
#include <limits>

namespace tpos {
namespace {

// Layout metrics follow the device a layout is made for; every layout is made for this one.
QPaintDevice* layoutDevice() {
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_RGBA8888_Premultiplied);
        image.setDotsPerMeterX(receiptDotsPerMeter);
        image.setDotsPerMeterY(receiptDotsPerMeter);
        return image;
    }();
    return &device;
}

// Line breaks inside one layout are Unicode line separators; a plain "\n" would be drawn as a glyph.
// A number, or an amount with its currency, is one unit: its space does not break.
QString layoutText(QString text) {
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    if (isNumberUnit(text)) text.replace(QLatin1Char(' '), QChar::Nbsp);
    return text;
}

} // namespace

bool startsWithNumber(const QString& text) {
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Format) continue;
        return c.isDigit() || c == u'-' || c == u'+';
    }
    return false;
}

bool isNumberUnit(const QString& text) {
    if (!startsWithNumber(text)) return false;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}]")))) {
        if (line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size() > 2)
            return false;
    }
    return true;
}

ReceiptDirection receiptTextDirection(const QString& text) {
    return holdsArabic(text) ? ReceiptDirection::rightToLeft : ReceiptDirection::leftToRight;
}

bool holdsArabic(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
    }
    return false;
}

ReceiptTextLayout ReceiptTextLayout::wrapped(const QString& text, ReceiptAlign align, bool bold,
                                             ReceiptDirection direction, double lineHeight, double maxWidth,
                                             double fontSize) {
    const double limit = std::max(1.0, maxWidth);
    ReceiptTextLayout layout = build(text, align, bold, direction, lineHeight, limit, fontSize);
    // Lines break between words only: a word or number wider than the box makes the type smaller
    // instead of being cut.
    for (int pass = 0; pass < 3 && layout._widestLine > limit + 0.01; ++pass) {
        layout = build(text, align, bold, direction, lineHeight, limit,
                       layout._fontSize * limit / layout._widestLine * 0.99);
    }
    return layout;
}

double ReceiptTextLayout::widestUnit(const QString& text, bool bold, double fontSize) {
    // Laid out one unit per line: the width of the widest line is that of the widest unit.
    const ReceiptTextLayout layout =
        build(text, ReceiptAlign::left, bold, receiptTextDirection(text), 1.0, 1.0, fontSize);
    return layout._widestLine;
}

double ReceiptTextLayout::naturalWidth(const QString& text, bool bold, double fontSize) {
    return build(text, ReceiptAlign::left, bold, receiptTextDirection(text), 1.0, std::nullopt, fontSize)
        ._widestLine;
}

ReceiptTextLayout ReceiptTextLayout::singleLine(const QString& text, ReceiptDirection direction,
                                                double maxWidth, double fontSize) {
    const double limit = std::max(1.0, maxWidth);
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    ReceiptTextLayout layout =
        build(oneLine, ReceiptAlign::center, true, direction, 1.1, std::nullopt, fontSize);
    if (layout.width() > limit && layout.width() > 0) {
        layout = build(oneLine, ReceiptAlign::center, true, direction, 1.1, std::nullopt,
                       fontSize * limit / layout.width());
    }
    return layout;
}

ReceiptTextLayout ReceiptTextLayout::build(const QString& text, ReceiptAlign align, bool bold,
                                           ReceiptDirection direction, double lineHeight,
                                           std::optional<double> maxWidth, double fontSize) {
    ReceiptTextLayout result;
    result._align = align;
    result._direction = direction;
    result._lineHeight = lineHeight;
    result._fontSize = fontSize;
    result._layout =
        std::make_shared<QTextLayout>(layoutText(text), ReceiptFonts::font(fontSize, bold), layoutDevice());
    QTextOption option;
    option.setTextDirection(direction == ReceiptDirection::rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Lines are placed by paint(); inside its own width each line starts at the left.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    // A number or an amount is one unit (the line breaker would split "112.250" after its point);
    // only its own line breaks start new lines.
    option.setWrapMode(maxWidth && !isNumberUnit(text) ? QTextOption::WordWrap : QTextOption::NoWrap);
    result._layout->setTextOption(option);
    result._layout->setCacheEnabled(true);

    const double lineWidth = maxWidth.value_or(1.0e6);
    result._layout->beginLayout();
    while (true) {
        QTextLine line = result._layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, 0));
        result._width = std::max(result._width, line.naturalTextWidth());
        result._height += fontSize * lineHeight;
    }
    result._layout->endLayout();
    result._widestLine = result._width;
    if (maxWidth) result._width = std::min(result._width, *maxWidth);
    return result;
}

int ReceiptTextLayout::lineCount() const {
    return _layout ? _layout->lineCount() : 0;
}

QStringList ReceiptTextLayout::lineTexts() const {
    QStringList lines;
    if (!_layout) return lines;
    const QString text = _layout->text();
    for (int i = 0; i < _layout->lineCount(); ++i) {
        const QTextLine line = _layout->lineAt(i);
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    return lines;
}

QPointF ReceiptTextLayout::lineOrigin(int index) const {
    const QTextLine line = _layout->lineAt(index);
    const bool rtl = _direction == ReceiptDirection::rightToLeft;
    const double box = _fontSize * _lineHeight;
    const double lineWidth = std::min(line.naturalTextWidth(), _width);
    const double spare = _width - lineWidth;
    double x = 0;
    switch (_align) {
    case ReceiptAlign::center: x = spare / 2; break;
    case ReceiptAlign::right: x = spare; break;
    case ReceiptAlign::left: x = 0; break;
    case ReceiptAlign::end: x = rtl ? 0 : spare; break;
    case ReceiptAlign::start:
    case ReceiptAlign::justify: x = rtl ? spare : 0; break;
    }
    // The line box is font size × multiplier; ascent and descent share it in their own ratio.
    const double natural = line.ascent() + line.descent();
    const double baseline = natural > 0 ? box * line.ascent() / natural : box;
    return QPointF(x, box * index + baseline - line.ascent());
}

QRectF ReceiptTextLayout::inkRect() const {
    QRectF ink;
    if (!_layout) return ink;
    for (int i = 0; i < _layout->lineCount(); ++i) {
        const QPointF origin = lineOrigin(i);
        for (const QGlyphRun& run : _layout->lineAt(i).glyphRuns()) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
                const QRectF glyph = font.boundingRect(glyphs[g]).translated(positions[g] + origin);
                if (!glyph.isEmpty()) ink = ink.united(glyph);
            }
        }
    }
    return ink;
}

void ReceiptTextLayout::paint(QPainter& painter, QPointF topLeft) const {
    if (!_layout) return;
    for (int i = 0; i < _layout->lineCount(); ++i)
        _layout->lineAt(i).draw(&painter, topLeft + lineOrigin(i));
}

} // namespace tpos

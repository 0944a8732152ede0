#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace tpos {

// The picture of a product without a usable image: a soft colour worked out from the name alone, a
// shopping bag and the name's first two letters.
class ProductImageFallback : public QWidget {
    Q_OBJECT
public:
    explicit ProductImageFallback(QString name, QWidget* parent = nullptr);

    // The sum of the name's UTF-16 code units, modulo 360.
    static int hue(const QString& name);
    static QColor background(const QString& name) { return QColor::fromHslF(hue(name) / 360.0, 0.4, 0.85); }
    static QColor foreground(const QString& name) { return QColor::fromHslF(hue(name) / 360.0, 0.6, 0.4); }
    // The first two user-perceived characters, upper-cased; empty for an empty name.
    static QString initials(const QString& name);

    const QString& name() const { return _name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _name;
};

// A line shopping bag in `rect` (kept square and centred), as the product placeholders draw it.
void paintShoppingBag(QPainter& painter, const QRectF& rect, const QColor& color);

} // namespace tpos

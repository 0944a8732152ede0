#include "features/pos/presentation/product_grid_delegate.h"

#include "core/offline/offline_image_cache.h"
#include "core/utils/detached_task.h"
#include "features/pos/presentation/product_grid_model.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/offline_product_image.h"
#include "shared/ui/widgets/product_image_fallback.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <cmath>

namespace tpos {

namespace {

constexpr int tileTextInset = 12;
constexpr int tileNameLines = 2;
constexpr double tileNameLineHeight = 1.3; // times the font's size
constexpr int tilePriceGap = 4;

// A tile's name in lines of at most `width`: wrapped between words (inside a word only when the word
// alone is too wide), at most tileNameLines, the last cut at its end when the name runs on.
QStringList layOutTileName(const QString& name, const QFont& font, int width) {
    QStringList lines;
    QTextLayout layout(name, font);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int start = line.textStart();
        if (lines.size() == tileNameLines - 1 && start + line.textLength() < name.size()) {
            // The last line there is room for: whatever is left of the name, cut at its end.
            lines << QFontMetrics(font).elidedText(name.mid(start).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << name.mid(start, line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

ProductGridDelegate::ProductGridDelegate(PosMode mode, std::shared_ptr<OfflineImageBytes> images,
                                         QObject* parent)
    : QStyledItemDelegate(parent), _mode(mode), _images(std::move(images)) {}

QSize ProductGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return _cell;
}

void ProductGridDelegate::request(const QString& url) const {
    if (!_images || _requested.contains(url)) return;
    _requested.insert(url);
    auto load = [](std::shared_ptr<OfflineImageBytes> images, std::weak_ptr<bool> alive,
                   QPointer<ProductGridDelegate> self, QString url) -> QCoro::Task<> {
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await images->bytesFor(url);
        } catch (const std::exception&) {
        }
        if (alive.expired() || !self) co_return;
        QPixmap picture;
        if (bytes && !bytes->isEmpty()) picture.loadFromData(*bytes);
        self->_pictures.insert(url, picture);
        Q_EMIT self->imageArrived();
    };
    std::shared_ptr<OfflineImageBytes> images = _images;
    std::weak_ptr<bool> alive = _alive;
    QPointer<ProductGridDelegate> self(const_cast<ProductGridDelegate*>(this));
    runDetached(QStringLiteral("grid.image"),
                [load, images, alive, self, url] { return load(images, alive, self, url); });
}

QStringList ProductGridDelegate::cachedNameLines(const QString& name, const QFont& font, int width) const {
    if (font != _nameLinesFont) {
        _nameLines.clear();
        _nameLinesFont = font;
    }
    const std::pair<QString, int> key(name, width);
    if (const QStringList* lines = _nameLines.object(key)) return *lines;
    QStringList lines = layOutTileName(name, font, width);
    _nameLines.insert(key, new QStringList(lines));
    return lines;
}

namespace {

QFont tileNameFont(const QStyleOptionViewItem& option) {
    return AppTheme::font(AppTheme::TextRole::bodySmall, option.font);
}

int tileTextWidth(const QStyleOptionViewItem& option) {
    return std::max(1, option.rect.width() - ProductGridDelegate::tileGap - 2 * tileTextInset);
}

} // namespace

QStringList ProductGridDelegate::nameLines(const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    if (!index.data(ProductGridModel::productRole).isValid()) return {};
    return cachedNameLines(index.data(ProductGridModel::nameRole).toString(), tileNameFont(option),
                           tileTextWidth(option));
}

namespace {

// The tile's white card with its thin border.
void paintTileCard(QPainter& painter, const QRectF& tile) {
    QPainterPath card;
    card.addRoundedRect(tile, 13, 13);
    painter.fillPath(card, Qt::white);
    painter.setPen(QPen(AppTheme::color(AppTheme::Paint::separator), 1));
    painter.drawPath(card);
}

// The picture area's shape: rounded at the top only.
QPainterPath pictureArea(const QRectF& image) {
    QPainterPath top;
    top.setFillRule(Qt::WindingFill); // the two shapes overlap: their union, not their difference
    top.addRoundedRect(image, 13, 13);
    top.addRect(image.adjusted(0, 13, 0, 0));
    return top;
}

// A product's picture, filling the area and cut to its shape.
void paintPicture(QPainter& painter, const QPainterPath& top, const QRectF& image, const QPixmap& picture) {
    painter.save();
    painter.setClipPath(top);
    const QSize scaled = picture.size().scaled(image.size().toSize(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(image.center() - QPointF(scaled.width() / 2.0, scaled.height() / 2.0),
                        QSizeF(scaled));
    painter.drawPixmap(target.toRect(), picture);
    painter.restore();
}

// No picture (yet): the name's own colours, a bag and the name's initials under it.
void paintPicturePlaceholder(QPainter& painter, const QStyleOptionViewItem& option, const QPainterPath& top,
                             const QRectF& image, const QString& name) {
    painter.fillPath(top, ProductImageFallback::background(name));
    QColor ink = ProductImageFallback::foreground(name);
    const QString initials = ProductImageFallback::initials(name);
    const double bag = 32;
    const double block = initials.isEmpty() ? bag : bag + 6 + 20;
    const QPointF origin(image.center().x() - bag / 2, image.center().y() - block / 2);
    QColor bagInk = ink;
    bagInk.setAlphaF(0.7);
    paintShoppingBag(painter, QRectF(origin, QSizeF(bag, bag)), bagInk);
    if (!initials.isEmpty()) {
        painter.setFont(AppTheme::font(AppTheme::TextRole::title, AppTheme::Weight::black, option.font));
        painter.setPen(ink);
        painter.drawText(QRectF(image.left() + 8, origin.y() + bag + 6, image.width() - 16, 22),
                         Qt::AlignCenter, initials);
    }
}

// The badge pill in the picture's top corner.
void paintBadge(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& image,
                const QString& badge, const QColor& color) {
    const QFont font = AppTheme::font(AppTheme::TextRole::overline, AppTheme::Weight::bold, option.font);
    const QFontMetrics metrics(font);
    const QRectF pill(image.left() + 8, image.top() + 8, metrics.horizontalAdvance(badge) + 16, 22);
    QPainterPath path;
    path.addRoundedRect(pill, 11, 11);
    painter.fillPath(path, color);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, badge);
}

// A blocked tile: the picture darkened under a "no entry" sign.
void paintBlockedVeil(QPainter& painter, const QPainterPath& top, const QRectF& image) {
    painter.fillPath(top, QColor(0, 0, 0, 64));
    painter.setPen(QPen(Qt::white, 2.5));
    const QRectF sign(image.center() - QPointF(12, 12), QSizeF(24, 24));
    painter.drawEllipse(sign.adjusted(2, 2, -2, -2));
    painter.drawLine(QPointF(sign.left() + 6, sign.bottom() - 6), QPointF(sign.right() - 6, sign.top() + 6));
}

// How the text under the picture is laid out: its lines, fonts and heights.
struct TileText {
    QFont nameFont;
    QFont priceFont;
    QStringList lines;
    double lineHeight = 0;
    bool withPrice = false;
    double priceHeight = 0;

    double height() const {
        return 2 * tileTextInset + lineHeight * static_cast<double>(lines.size()) +
               (withPrice ? tilePriceGap + priceHeight : 0.0);
    }
};

// The name's lines and, when the tile shows it, the price under them.
void paintTileText(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& tile,
                   const QRectF& image, const TileText& text, const QString& price) {
    // Absolute alignment: the start edge is the right one on an Arabic screen, whatever the painter's
    // own direction would make of a plain "left".
    const Qt::Alignment align = (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignAbsolute | Qt::AlignVCenter;
    const double textLeft = tile.left() + tileTextInset;
    const double textWidth = tile.width() - 2 * tileTextInset;
    double y = image.bottom() + tileTextInset;
    painter.setFont(text.nameFont);
    painter.setPen(AppTheme::color(AppTheme::Tone::onSurface));
    for (const QString& line : text.lines) {
        painter.drawText(QRectF(textLeft, y, textWidth, text.lineHeight), align, line);
        y += text.lineHeight;
    }
    if (text.withPrice) {
        painter.setFont(text.priceFont);
        painter.setPen(AppTheme::color(AppTheme::Tone::primary));
        painter.drawText(QRectF(textLeft, y + tilePriceGap, textWidth, text.priceHeight), align,
                         QChar(0x2066) + price + QChar(0x2069));
    }
}

} // namespace

void ProductGridDelegate::paintPictureArea(QPainter& painter, const QStyleOptionViewItem& option,
                                           const QPainterPath& top, const QRectF& image, const QString& name,
                                           const QString& url) const {
    const bool usable = _mode != PosMode::retailScanner && OfflineProductImage::hasUsableImageUrl(url);
    const QPixmap picture = usable ? _pictures.value(url) : QPixmap();
    if (_mode == PosMode::retailScanner) {
        painter.fillPath(top, AppTheme::color(AppTheme::Paint::page));
        paintShoppingBag(painter, QRectF(image.center() - QPointF(12, 12), QSizeF(24, 24)),
                         AppTheme::color(AppTheme::Tone::muted));
    } else if (!picture.isNull()) {
        paintPicture(painter, top, image, picture);
    } else {
        if (usable) request(url);
        paintPicturePlaceholder(painter, option, top, image, name);
    }
}

void ProductGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (!index.data(ProductGridModel::productRole).isValid()) return; // an empty cell after the last product
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setLayoutDirection(option.direction);
    const QRectF tile =
        QRectF(option.rect).adjusted(tileGap / 2.0, tileGap / 2.0, -tileGap / 2.0, -tileGap / 2.0);
    const QString name = index.data(ProductGridModel::nameRole).toString();
    paintTileCard(*painter, tile);

    // The text under the picture takes the height its lines need; the picture takes the rest.
    TileText text;
    text.nameFont = tileNameFont(option);
    text.priceFont = AppTheme::font(AppTheme::TextRole::body, AppTheme::Weight::black, option.font);
    text.lines = cachedNameLines(name, text.nameFont, tileTextWidth(option));
    text.lineHeight = std::ceil(QFontInfo(text.nameFont).pixelSize() * tileNameLineHeight);
    text.withPrice = index.data(ProductGridModel::showsPriceRole).toBool();
    text.priceHeight = QFontMetricsF(text.priceFont).height();
    const QRectF image(tile.left(), tile.top(), tile.width(), std::max(0.0, tile.height() - text.height()));
    // The picture area is filled through its path; clipped only to draw a picture (clipping every
    // tile costs more than the rest of the tile).
    const QPainterPath top = pictureArea(image);
    paintPictureArea(*painter, option, top, image, name,
                     index.data(ProductGridModel::imageUrlRole).toString());
    const QString badge = index.data(ProductGridModel::badgeRole).toString();
    if (!badge.isEmpty())
        paintBadge(*painter, option, image, badge,
                   index.data(ProductGridModel::badgeColorRole).value<QColor>());
    if (index.data(ProductGridModel::blockedRole).toBool()) paintBlockedVeil(*painter, top, image);
    paintTileText(*painter, option, tile, image, text, index.data(ProductGridModel::priceRole).toString());
    painter->restore();
}

} // namespace tpos

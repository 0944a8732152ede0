#pragma once

#include "features/register/models/pos_mode.h"

#include <QCache>
#include <QFont>
#include <QHash>
#include <QPainterPath>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>
#include <memory>

namespace tpos {

class OfflineImageBytes;

// Paints one product tile: picture (or the plain placeholder on a scanner register), badge, name
// and price, and a dark veil with a "blocked" sign when the tile takes no tap. The name takes up to
// two lines under the picture, which fills what the text leaves of the tile.
class ProductGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The space between two tiles: a cell is its tile with half of it on each side.
    static constexpr int tileGap = 8;

    ProductGridDelegate(PosMode mode, std::shared_ptr<OfflineImageBytes> images, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setCellSize(QSize size) { _cell = size; }
    void setMode(PosMode mode) { _mode = mode; }

    // The lines a tile shows its product's name on: wrapped between words (inside a word only when
    // the word alone is too wide), at most two, the last cut with an ellipsis when the name runs on.
    QStringList nameLines(const QStyleOptionViewItem& option, const QModelIndex& index) const;

Q_SIGNALS:
    void imageArrived();

private:
    void request(const QString& url) const;
    // The picture, the scanner register's plain placeholder, or the name's own placeholder while
    // the picture loads (or when there is none).
    void paintPictureArea(QPainter& painter, const QStyleOptionViewItem& option, const QPainterPath& top,
                          const QRectF& image, const QString& name, const QString& url) const;

    PosMode _mode;
    std::shared_ptr<OfflineImageBytes> _images;
    QSize _cell{140, 165};
    // Names laid out once, not on every paint: by name and text width, for the font they were laid
    // out in (the cache empties when the font changes).
    QStringList cachedNameLines(const QString& name, const QFont& font, int width) const;
    mutable QCache<std::pair<QString, int>, QStringList> _nameLines{4096};
    mutable QFont _nameLinesFont;
    mutable QHash<QString, QPixmap> _pictures;
    mutable QSet<QString> _requested;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace tpos

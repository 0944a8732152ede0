#pragma once

#include "features/catalog/models/product_grid_filter.h"
#include "features/register/models/pos_mode.h"

#include <QAbstractListModel>
#include <QCache>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>

namespace tpos {

class OfflineImageBytes;

// The product grid's cells (both selling screens): the catalogue filtered by category and search (in the grid
// order of ProductGridFilter), laid out `columns` to a row. A product's position ("flat" index) is its place
// in that order; cells past the last product are empty.
class ProductGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        nameRole = Qt::UserRole + 1,
        priceRole,
        showsPriceRole, // bool: false when the name already carries the price (nameCarriesPrice)
        imageUrlRole,
        badgeRole,      // text of the badge, empty for none ("…" while the product is being prepared)
        badgeColorRole, // QColor
        blockedRole,    // bool: the tile takes no tap
        productRole,    // the row's index into the catalogue
    };

    explicit ProductGridModel(QObject* parent = nullptr);

    void setCatalogue(QList<PosProduct> products, const QList<PosCategory>& categories);
    void setFilter(std::optional<QString> categoryId, QString search);
    void setState(bool canSell, std::optional<QString> preparingId, bool locked);
    void setTexts(QLocale locale, QString unavailable, QString options);
    // Whether a tile's badge shows the stock left (the restaurant screen keeps no stock).
    void setShowsStock(bool shows) { _showsStock = shows; }
    bool showsStock() const { return _showsStock; }
    // The terminal's own stock balances by stock key (LocalStockRepository::quantities): a tile of a
    // product that keeps stock shows its balance, which is what the cart allows (sales made offline
    // are off it), else the catalogue's figure. A product that keeps no stock shows none.
    void setStockQuantities(QHash<QString, std::int64_t> quantities);
    // The stock a tile's badge shows, none for no badge.
    std::optional<std::int64_t> shownStock(const PosProduct& product) const;

    void setColumns(int columns);
    int columns() const { return _columns; }
    // How many products are shown.
    int count() const { return static_cast<int>(_shown.size()); }
    // The product at a position, or -1 for an empty cell.
    int positionOf(const QModelIndex& index) const;
    QModelIndex indexOf(int position) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const PosProduct& productAt(int position) const;
    bool isTappable(int position) const;
    const ProductGridFilter& filter() const { return _filter; }

private:
    void refilter();

    ProductGridFilter _filter;
    std::vector<int> _shown;
    int _columns = 2;
    std::optional<QString> _category;
    QString _search;
    bool _canSell = true;
    std::optional<QString> _preparing;
    bool _locked = false;
    QLocale _locale;
    QString _unavailable;
    QString _options;
    bool _showsStock = true;
    QHash<QString, std::int64_t> _stockQuantities;
};

// Paints one product tile: picture (or the plain placeholder on a scanner register), badge, name
// and price, and a dark veil with a "blocked" sign when the tile takes no tap. The name takes up to
// two lines under the picture, which fills what the text leaves of the tile.
class ProductGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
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

// The product grid: model/view, columns by width (2 to 7; more on a low window, until two whole rows
// show), cells 0.85 as wide as high, 8 apart. A table of fixed-size cells, so laying out 100,000 rows
// costs no more than laying out ten.
class ProductGridView : public QTableView {
    Q_OBJECT
public:
    ProductGridView(ProductGridModel* model, ProductGridDelegate* delegate, QWidget* parent = nullptr);
    int columns() const { return _columns; }
    QRect tileRect(int position) const;
    // The width one column asks for and the tiles' width / height (140 and 0.85 unless told).
    void setTileSizing(double columnWidth, double aspect);

Q_SIGNALS:
    void productTapped(int position);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayoutCells();

    ProductGridModel* _model;
    ProductGridDelegate* _delegate;
    int _columns = 2;
    double _columnWidth = 140.0;
    double _aspect = 0.85;
};

} // namespace tpos

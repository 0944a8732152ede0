#pragma once

#include "features/catalog/models/product_grid_filter.h"

#include <QAbstractListModel>
#include <QHash>
#include <optional>

namespace tpos {

// The product grid's cells, on both selling screens: the catalogue filtered by category and search
// (in the grid order of ProductGridFilter), laid out `columns` to a row. A product's position ("flat"
// index) is its place in that order; cells past the last product are empty.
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

} // namespace tpos

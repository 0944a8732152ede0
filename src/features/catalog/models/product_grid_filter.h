#pragma once

#include "features/catalog/models/pos_category.h"
#include "features/catalog/models/pos_product.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <vector>

namespace tpos {

// The rows a selling screen's product grid shows: the products of the chosen category (all when
// none is chosen) that match the typed search, ordered by the category's place in the category
// list (products of an unknown category last), then by product id (as integers when both are
// integers, else as texts). The order is worked out once per catalogue, so a keystroke only
// filters.
class ProductGridFilter {
public:
    ProductGridFilter() = default;
    ProductGridFilter(QList<PosProduct> products, const QList<PosCategory>& categories);

    // Indexes into `products()` of the rows to show, in grid order.
    std::vector<int> shown(const std::optional<QString>& categoryId, const QString& search) const;
    const QList<PosProduct>& products() const { return _products; }

    // Columns of the grid for the width it is offered: width / `columnWidth` (140 on the retail
    // screen, 150 on the restaurant screen) kept within [2, mostColumns].
    static int columnsFor(double width, double columnWidth = 140.0);
    static constexpr int mostColumns = 7;
    // True when `a` comes before `b` in the grid (the category positions given).
    static bool before(int categoryA, const QString& idA, int categoryB, const QString& idB);

private:
    // One row in grid order, with what a keystroke compares, side by side in memory.
    struct Entry {
        int index;             // into `_products`
        int category;          // into `_categories`, -1 for none or an unknown one
        std::string_view text; // the row's search text
        SearchSignature signature;
    };
    QList<PosProduct> _products;
    QStringList _categories;
    std::vector<Entry> _order;
};

} // namespace tpos

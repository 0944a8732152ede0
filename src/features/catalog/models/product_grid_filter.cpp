#include "features/catalog/models/product_grid_filter.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace tpos {

namespace {

std::optional<qlonglong> gridIdNumber(const QString& id) {
    bool ok = false;
    const qlonglong value = id.toLongLong(&ok);
    return ok ? std::optional<qlonglong>(value) : std::nullopt;
}

} // namespace

bool ProductGridFilter::before(int categoryA, const QString& idA, int categoryB, const QString& idB) {
    if (categoryA != categoryB) return categoryA < categoryB;
    const auto a = gridIdNumber(idA);
    const auto b = gridIdNumber(idB);
    if (a && b) return *a < *b;
    return idA < idB;
}

ProductGridFilter::ProductGridFilter(QList<PosProduct> products, const QList<PosCategory>& categories)
    : _products(std::move(products)) {
    QHash<QString, int> position;
    for (int i = 0; i < categories.size(); ++i)
        position.insert(categories[i].id, i); // a later duplicate takes the later place
    const auto unknown = static_cast<int>(categories.size());
    std::vector<int> categoryOf(static_cast<std::size_t>(_products.size()));
    std::vector<std::optional<qlonglong>> number(categoryOf.size());
    for (qsizetype i = 0; i < _products.size(); ++i) {
        const std::optional<QString>& category = _products[i].categoryId();
        categoryOf[static_cast<std::size_t>(i)] = category ? position.value(*category, unknown) : unknown;
        number[static_cast<std::size_t>(i)] = gridIdNumber(_products[i].id());
    }
    std::vector<int> order(categoryOf.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto ia = static_cast<std::size_t>(a);
        const auto ib = static_cast<std::size_t>(b);
        if (categoryOf[ia] != categoryOf[ib]) return categoryOf[ia] < categoryOf[ib];
        if (number[ia] && number[ib]) return *number[ia] < *number[ib];
        return _products[a].id() < _products[b].id();
    });
    for (const PosCategory& category : categories)
        _categories << category.id;
    _order.reserve(order.size());
    for (const int index : order) {
        const int category = categoryOf[static_cast<std::size_t>(index)];
        _order.push_back({index, category == unknown ? -1 : category, _products[index].searchUtf8(),
                          _products[index].searchSignature()});
    }
}

std::vector<int> ProductGridFilter::shown(const std::optional<QString>& categoryId,
                                          const QString& search) const {
    const CatalogueQuery query(search);
    // A chosen category is compared by its position: a duplicated id matches both places.
    std::vector<bool> wanted(static_cast<std::size_t>(_categories.size()), !categoryId.has_value());
    if (categoryId) {
        for (qsizetype i = 0; i < _categories.size(); ++i)
            wanted[static_cast<std::size_t>(i)] = _categories[i] == *categoryId;
    }
    std::vector<int> rows;
    rows.reserve(_order.size());
    for (const Entry& entry : _order) {
        if (entry.category < 0) {
            if (categoryId && _products[entry.index].categoryId() != categoryId) continue;
        } else if (!wanted[static_cast<std::size_t>(entry.category)]) {
            continue;
        }
        if (!query.isEmpty() && !query.isIn(entry.text, entry.signature)) continue;
        rows.push_back(entry.index);
    }
    return rows;
}

int ProductGridFilter::columnsFor(double width, double columnWidth) {
    return static_cast<int>(std::floor(std::clamp(width / columnWidth, 2.0, double(mostColumns))));
}

} // namespace tpos

#include "features/pos/presentation/product_grid_model.h"

#include "core/localization/ui_language.h"
#include "core/money/fils_money.h"
#include "features/inventory/models/stock_key.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/bidi_text.h"

namespace tpos {

ProductGridModel::ProductGridModel(QObject* parent) : QAbstractListModel(parent) {}

void ProductGridModel::setCatalogue(QList<PosProduct> products, const QList<PosCategory>& categories) {
    beginResetModel();
    _filter = ProductGridFilter(std::move(products), categories);
    _shown = _filter.shown(_category, _search);
    endResetModel();
}

void ProductGridModel::setFilter(std::optional<QString> categoryId, QString search) {
    if (categoryId == _category && search == _search) return;
    _category = std::move(categoryId);
    _search = std::move(search);
    refilter();
}

void ProductGridModel::refilter() {
    beginResetModel();
    _shown = _filter.shown(_category, _search);
    endResetModel();
}

void ProductGridModel::setState(bool canSell, std::optional<QString> preparingId, bool locked) {
    if (canSell == _canSell && preparingId == _preparing && locked == _locked) return;
    _canSell = canSell;
    _preparing = std::move(preparingId);
    _locked = locked;
    if (!_shown.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, _columns - 1));
}

void ProductGridModel::setTexts(QLocale locale, QString unavailable, QString options) {
    _locale = std::move(locale);
    _unavailable = std::move(unavailable);
    _options = std::move(options);
}

void ProductGridModel::setColumns(int columns) {
    columns = std::max(1, columns);
    if (columns == _columns) return;
    beginResetModel();
    _columns = columns;
    endResetModel();
}

int ProductGridModel::positionOf(const QModelIndex& index) const {
    if (!index.isValid()) return -1;
    const int position = index.row() * _columns + index.column();
    return position < count() ? position : -1;
}

QModelIndex ProductGridModel::indexOf(int position) const {
    if (position < 0 || position >= count()) return {};
    return index(position / _columns, position % _columns);
}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : (count() + _columns - 1) / _columns;
}

int ProductGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : _columns;
}

const PosProduct& ProductGridModel::productAt(int position) const {
    return _filter.products()[_shown.at(static_cast<std::size_t>(position))];
}

bool ProductGridModel::isTappable(int position) const {
    const PosProduct& product = productAt(position);
    return _canSell && !_locked && product.available() && product.id() != _preparing;
}

void ProductGridModel::setStockQuantities(QHash<QString, std::int64_t> quantities) {
    if (quantities == _stockQuantities) return;
    _stockQuantities = std::move(quantities);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {badgeRole});
}

std::optional<std::int64_t> ProductGridModel::shownStock(const PosProduct& product) const {
    if (!_showsStock || !product.trackInventory()) return std::nullopt;
    const auto own = _stockQuantities.constFind(StockKey::of(product.id(), product.selectedVariantId()));
    if (own != _stockQuantities.constEnd()) return *own;
    return product.stockQuantity();
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
    const int position = positionOf(index);
    if (position < 0) return {};
    const PosProduct& product = productAt(position);
    switch (role) {
    case Qt::DisplayRole:
    case nameRole: return product.displayName(_locale);
    case Qt::ToolTipRole: return product.displayName(_locale);
    case priceRole: return FilsMoney::formatKwd(product.priceFils(), UiLanguage::codeOf(_locale));
    case showsPriceRole: return !nameCarriesPrice(product.displayName(_locale), product.priceFils());
    case imageUrlRole: return product.imageUrl().value_or(QString());
    case badgeRole:
        if (!product.available()) return _unavailable;
        if (product.id() == _preparing) return QStringLiteral("…");
        if (product.hasModifiers()) return _options;
        // Stock sold beyond the recorded figure reads "-3", the sign before the number.
        if (const std::optional<std::int64_t> stock = shownStock(product))
            return leftToRightIsland(QString::number(*stock));
        return QString();
    case badgeColorRole:
        return !product.available() ? AppTheme::color(AppTheme::Tone::error)
                                    : AppTheme::color(AppTheme::Tone::primary);
    case blockedRole: return !isTappable(position);
    case productRole: return _shown.at(static_cast<std::size_t>(position));
    default: return {};
    }
}

} // namespace tpos

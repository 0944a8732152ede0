#include "features/register/application/product_availability_ticker.h"

#include "features/catalog/models/pos_product_availability_registry.h"

namespace tpos {

PosBootstrap withCurrentAvailability(const PosBootstrap& record, const ProductAvailabilityRules& rules,
                                     UtcTime now) {
    // Most rows keep their own flag (no rule names them): the rows are shared with the record, not
    // copied, unless one of them changes.
    const QList<PosProduct>& products = record.products;
    qsizetype first = 0;
    while (first < products.size() && rules.isAvailable(products[first], now) == products[first].available())
        ++first;
    if (first == products.size()) return record;
    QList<PosProduct> rows;
    rows.reserve(products.size());
    rows.append(products.constBegin(), products.constBegin() + first);
    for (qsizetype i = first; i < products.size(); ++i) {
        const PosProduct& row = products[i];
        rows.push_back(row.copyWith({.available = rules.isAvailable(row, now)}));
    }
    return record.copyWith(std::move(rows));
}

bool availabilityChanged(const QList<PosProduct>& published, const QList<PosProduct>& next) {
    if (published.size() != next.size()) return true;
    // The same rows, shared (the pass changed none of them): nothing to compare.
    if (published.constData() == next.constData()) return false;
    for (qsizetype i = 0; i < next.size(); ++i) {
        const PosProduct& a = published[i];
        const PosProduct& b = next[i];
        if (a.id() != b.id() || a.selectedVariantId() != b.selectedVariantId() ||
            a.available() != b.available()) {
            return true;
        }
    }
    return false;
}

ProductAvailabilityTicker::ProductAvailabilityTicker(std::shared_ptr<const Clock> clock, RecordSource loaded,
                                                     RecordSource published, Publish publish, QObject* parent)
    : QObject(parent), _clock(std::move(clock)), _loaded(std::move(loaded)), _published(std::move(published)),
      _publish(std::move(publish)) {
    _timer.setInterval(intervalMs);
    connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
}

void ProductAvailabilityTicker::start() {
    _timer.stop();
    _timer.start();
}

void ProductAvailabilityTicker::stop() {
    _timer.stop();
}

bool ProductAvailabilityTicker::tick() {
    const auto loaded = _loaded();
    const auto published = _published();
    if (!loaded || !published) return false;
    PosBootstrap next =
        withCurrentAvailability(*loaded, PosProductAvailabilityRegistry::rules(), _clock->now());
    if (!availabilityChanged(published->products, next.products)) return false;
    _publish(std::move(next));
    return true;
}

} // namespace tpos

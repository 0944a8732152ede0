#pragma once

#include "core/utils/clock.h"
#include "features/catalog/models/product_availability_rules.h"
#include "features/register/models/pos_bootstrap.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace tpos {

// The availability pass: every row with `available` decided by the rules at `now`. Rows without a
// rule keep their own flag, so the pass can be applied again.
PosBootstrap withCurrentAvailability(const PosBootstrap& record, const ProductAvailabilityRules& rules,
                                     UtcTime now);

// True when the rows differ in number or, at some position, in id, selected variant or availability.
bool availabilityChanged(const QList<PosProduct>& published, const QList<PosProduct>& next);

// Re-applies availability every 30 seconds to the record last loaded (before its own pass) and
// publishes the result only when some row's availability changed, so screens rebuild only then.
class ProductAvailabilityTicker : public QObject {
    Q_OBJECT
public:
    static constexpr int intervalMs = 30'000;

    using RecordSource = std::function<std::optional<PosBootstrap>()>;
    using Publish = std::function<void(PosBootstrap)>;

    // `loaded`: the record last loaded, before availability; `published`: what screens see now.
    ProductAvailabilityTicker(std::shared_ptr<const Clock> clock, RecordSource loaded, RecordSource published,
                              Publish publish, QObject* parent = nullptr);

    // Cancels a running timer and starts again.
    void start();
    void stop();
    bool isRunning() const { return _timer.isActive(); }
    int interval() const { return _timer.interval(); }

    // One re-evaluation with the process-wide rules; true when it published.
    bool tick();

private:
    std::shared_ptr<const Clock> _clock;
    RecordSource _loaded;
    RecordSource _published;
    Publish _publish;
    QTimer _timer;
};

} // namespace tpos

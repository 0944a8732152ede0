#pragma once

#include "core/utils/json.h"
#include "core/utils/utc_time.h"
#include "features/catalog/models/availability_schedule.h"
#include "features/catalog/models/pos_product.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tpos {

// Manual switches and weekly windows of one product ("product_availability" entry).
struct ProductAvailabilityRule {
    bool isActive = true;
    bool manualAvailable = true;
    QList<AvailabilitySchedule> schedules;

    friend bool operator==(const ProductAvailabilityRule&, const ProductAvailabilityRule&) = default;
};

// The availability rules of the theme tokens: the store's UTC offset and a rule per product id.
// A product with a rule is decided by the rule alone; one without keeps its own flag.
class ProductAvailabilityRules {
public:
    // Real time zones lie within UTC-14:00..UTC+14:00; anything beyond is clamped there.
    static constexpr int maxOffsetMinutes = 840;

    static ProductAvailabilityRules fromThemeTokens(const Json& themeTokens);

    int storeUtcOffsetMinutes() const { return _offsetMinutes; }
    const QHash<QString, ProductAvailabilityRule>& rules() const { return _rules; }

    bool isAvailable(const PosProduct& product, UtcTime now) const;

    // Store-time weekday (0 Sunday ... 6 Saturday) and minute of the day of a UTC instant.
    struct StoreTime {
        int weekday;
        int minute;
    };
    StoreTime storeTime(UtcTime now) const;

private:
    int _offsetMinutes = 0;
    QHash<QString, ProductAvailabilityRule> _rules;
};

} // namespace tpos

#include "features/catalog/models/product_availability_rules.h"

#include "core/api/register_json.h"

#include <QDateTime>
#include <algorithm>

namespace tpos {

ProductAvailabilityRules ProductAvailabilityRules::fromThemeTokens(const Json& themeTokens) {
    ProductAvailabilityRules result;
    if (!themeTokens.is_object()) return result;
    // The offset counts even when there are no rules.
    const auto offset =
        RegisterJson::wholeNumber(RegisterJson::pick(themeTokens, {"availability_timezone_offset_minutes"}));
    result._offsetMinutes =
        static_cast<int>(std::clamp<std::int64_t>(offset.value_or(0), -maxOffsetMinutes, maxOffsetMinutes));
    const auto entries = themeTokens.find("product_availability");
    if (entries == themeTokens.end() || !entries->is_object()) return result;
    for (auto it = entries->begin(); it != entries->end(); ++it) {
        const Json& object = it.value();
        if (!object.is_object()) continue;
        ProductAvailabilityRule rule;
        rule.isActive = RegisterJson::lenientBool(RegisterJson::pick(object, {"is_active"}), true);
        rule.manualAvailable =
            RegisterJson::lenientBool(RegisterJson::pick(object, {"manual_available"}), true);
        const auto schedules = object.find("schedules");
        if (schedules != object.end() && schedules->is_array()) {
            for (const Json& schedule : *schedules) {
                if (schedule.is_object()) rule.schedules.push_back(AvailabilitySchedule::fromJson(schedule));
            }
        }
        result._rules.insert(toQString(it.key()), std::move(rule));
    }
    return result;
}

ProductAvailabilityRules::StoreTime ProductAvailabilityRules::storeTime(UtcTime now) const {
    // Store time is plain UTC arithmetic with the store's offset: never the machine's zone.
    const QDateTime local = now.addSeconds(std::int64_t{_offsetMinutes} * 60).toQDateTime();
    const QTime time = local.time();
    return StoreTime{local.date().dayOfWeek() % 7, time.hour() * 60 + time.minute()};
}

bool ProductAvailabilityRules::isAvailable(const PosProduct& product, UtcTime now) const {
    const auto it = _rules.constFind(product.id());
    if (it == _rules.constEnd()) return product.available();
    const ProductAvailabilityRule& rule = *it;
    if (!rule.isActive || !rule.manualAvailable) return false;
    if (rule.schedules.isEmpty()) return true;
    const StoreTime at = storeTime(now);
    return std::any_of(rule.schedules.begin(), rule.schedules.end(),
                       [&](const AvailabilitySchedule& s) { return s.matches(at.weekday, at.minute); });
}

} // namespace tpos

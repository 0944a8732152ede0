#include "features/register/models/offline_settings.h"

#include "core/api/register_json.h"

namespace tpos {

OfflineSettings OfflineSettings::fromJson(const Json& object) {
    OfflineSettings settings;
    settings.raw = object.is_object() ? object : Json::object();
    settings.requireShift = RegisterJson::lenientBool(settings.raw, {"require_shift"}, false);
    settings.allowOfflineSales = RegisterJson::lenientBool(settings.raw, {"allow_offline_sales"}, true);
    return settings;
}

Json OfflineSettings::toJson() const {
    Json json = raw.is_object() ? raw : Json::object();
    json["require_shift"] = requireShift;
    json["allow_offline_sales"] = allowOfflineSales;
    return json;
}

} // namespace tpos

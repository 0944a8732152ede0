#include "features/register/models/pos_device.h"

#include "core/api/register_json.h"

namespace tpos {

PosDevice PosDevice::fromJson(const Json& object) {
    PosDevice device;
    device.id = RegisterJson::rawTextOrEmpty(RegisterJson::pick(object, {"id"}));
    device.name = RegisterJson::cleanText(object, {"name", "device_name", "label"});
    device.code = RegisterJson::cleanText(object, {"serial_number", "serialNumber", "device_code"});
    return device;
}

Json PosDevice::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["serial_number"] = code;
    json["device_code"] = code;
    return json;
}

} // namespace tpos

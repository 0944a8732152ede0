#include "features/register/models/pos_register.h"

#include "core/api/register_json.h"

namespace tpos {

PosRegister PosRegister::fromJson(const Json& object) {
    PosRegister reg;
    reg.id = RegisterJson::rawTextOrEmpty(RegisterJson::pick(object, {"id"}));
    // Each language side is cleaned on its own, so a "null" plain name falls through to Arabic.
    reg.name = RegisterJson::cleanText(object, {"name"});
    if (!reg.name) reg.name = RegisterJson::cleanText(object, {"name_ar", "nameAr"});
    if (!reg.name) reg.name = RegisterJson::cleanText(object, {"name_en", "nameEn"});
    reg.nameAr = RegisterJson::cleanText(object, {"name_ar", "nameAr"});
    reg.nameEn = RegisterJson::cleanText(object, {"name_en", "nameEn"});
    reg.code = RegisterJson::cleanText(object, {"code", "register_code", "registerCode"});
    return reg;
}

Json PosRegister::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["name_ar"] = nameAr;
    json["name_en"] = nameEn;
    json["code"] = code;
    json["register_code"] = code;
    return json;
}

QString PosRegister::shownName(const QString& languageCode) const {
    const std::optional<QString>& own = languageCode == QLatin1String("ar") ? nameAr : nameEn;
    for (const std::optional<QString>* candidate : {&own, &name, &code}) {
        if (*candidate && !(*candidate)->trimmed().isEmpty()) return (*candidate)->trimmed();
    }
    return id;
}

} // namespace tpos

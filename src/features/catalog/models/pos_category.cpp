#include "features/catalog/models/pos_category.h"

#include "core/api/register_json.h"
#include "features/catalog/models/localized_name.h"

namespace tpos {

PosCategory PosCategory::fromJson(const Json& object) {
    PosCategory category;
    category.id = RegisterJson::interpolatedText(RegisterJson::pick(object, {"id"}));
    category.nameAr = RegisterJson::cleanText(object, {"name_ar", "nameAr"});
    category.nameEn = RegisterJson::cleanText(object, {"name_en", "nameEn"});
    category.name = RegisterJson::cleanText(object, {"name"})
                        .value_or(category.nameAr.value_or(category.nameEn.value_or(QString())));
    category.imageUrl = RegisterJson::cleanText(object, {"image_url", "imageUrl"});
    return category;
}

Json PosCategory::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    json["name_ar"] = nameAr;
    json["name_en"] = nameEn;
    json["image_url"] = imageUrl;
    return json;
}

QString PosCategory::displayName(const QLocale& locale) const {
    return localizedName(name, locale, nameAr, nameEn);
}

} // namespace tpos

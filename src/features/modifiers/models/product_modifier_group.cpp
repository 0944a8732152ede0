#include "features/modifiers/models/product_modifier_group.h"

#include "core/api/register_json.h"

#include <algorithm>

namespace tpos {

namespace {
// Names: trimmed text; missing for null, empty, and the lower-case word "null" only.
std::optional<QString> nameText(const Json* value) {
    if (!value || value->is_null()) return std::nullopt;
    const auto text = RegisterJson::rawText(*value);
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("null")) return std::nullopt;
    return trimmed;
}

const Json* field(const Json& json, JsonRead::Keys keys) {
    return RegisterJson::pick(json, keys);
}

QString first(const std::optional<QString>& a, const std::optional<QString>& b,
              const std::optional<QString>& c) {
    for (const auto* value : {&a, &b, &c}) {
        if (*value && !(*value)->trimmed().isEmpty()) return (*value)->trimmed();
    }
    return QString();
}

QString firstRawText(const Json& json, JsonRead::Keys keys) {
    for (const char* key : keys) {
        const auto it = json.find(key);
        if (it != json.end() && !it->is_null()) return RegisterJson::rawText(*it).value_or(QString());
    }
    return QString();
}

std::int64_t wholeOr(const Json& json, JsonRead::Keys keys, std::int64_t fallback) {
    return RegisterJson::wholeNumber(field(json, keys)).value_or(fallback);
}

struct Names {
    QString name, nameAr, nameEn;
};
Names namesOf(const Json& json) {
    const auto ar = nameText(field(json, {"name_ar", "nameAr"}));
    const auto en = nameText(field(json, {"name_en", "nameEn"}));
    const auto plain = nameText(field(json, {"name", "title"}));
    return {first(plain, ar, en), ar.value_or(QString()), en.value_or(QString())};
}

QString display(const QString& languageCode, const QString& ar, const QString& en, const QString& name) {
    return languageCode == QLatin1String("en") ? first(en, ar, name) : first(ar, en, name);
}
} // namespace

ProductModifierChoice ProductModifierChoice::fromJson(const Json& json, const QString& groupKey,
                                                      const QString& groupType, const QString& groupId) {
    ProductModifierChoice choice;
    choice.id = firstRawText(json, {"id", "uuid"});
    choice.groupKey = groupKey;
    choice.groupId = groupId;
    choice.groupType = groupType;
    const Names names = namesOf(json);
    choice.name = names.name;
    choice.nameAr = names.nameAr;
    choice.nameEn = names.nameEn;
    choice.priceFils = RegisterJson::filsAmount(json, {"price_fils", "priceFils", "price_delta_fils"},
                                                {"price", "price_delta", "additional_price"})
                           .value_or(0);
    choice.isAvailable = RegisterJson::lenientBool(json, {"is_available", "available", "is_active"}, true);
    choice.sortOrder = wholeOr(json, {"sort_order"}, 0);
    return choice;
}

QString ProductModifierChoice::displayName(const QString& languageCode) const {
    return display(languageCode, nameAr, nameEn, name);
}

ProductModifierGroup ProductModifierGroup::fromJson(const Json& json) {
    ProductModifierGroup group;
    const QString sourceId = firstRawText(json, {"source_id", "id", "uuid"});
    QString type;
    const auto typeIt = json.find("group_type");
    if (typeIt != json.end() && !typeIt->is_null()) {
        type = RegisterJson::rawText(*typeIt).value_or(QString()).trimmed().toLower();
    } else {
        const auto options = json.find("options");
        type = options != json.end() && options->is_array() ? QStringLiteral("option")
                                                            : QStringLiteral("modifier");
    }
    group.key = type + QLatin1Char(':') + sourceId;
    const Names names = namesOf(json);
    group.name = names.name;
    group.nameAr = names.nameAr;
    group.nameEn = names.nameEn;

    const Json* list = field(json, {"modifiers", "options", "items"});
    if (list && list->is_array()) {
        for (const Json& element : *list) {
            if (!element.is_object()) continue;
            auto choice = ProductModifierChoice::fromJson(element, group.key, type, sourceId);
            if (!choice.id.isEmpty() && choice.isAvailable) group.options.push_back(std::move(choice));
        }
    }
    std::stable_sort(group.options.begin(), group.options.end(),
                     [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });

    const auto minimum =
        RegisterJson::wholeNumber(field(json, {"min_select", "min_selections", "minSelections"}));
    group.minSelections = std::max<std::int64_t>(0, minimum.value_or(0));
    const auto maximum =
        RegisterJson::wholeNumber(field(json, {"max_select", "max_selections", "maxSelections"}));
    const std::int64_t kept = static_cast<std::int64_t>(group.options.size());
    group.maxSelections = maximum ? std::max<std::int64_t>(1, *maximum) : std::max<std::int64_t>(1, kept);
    group.isRequired = RegisterJson::lenientBool(json, {"is_required", "required"}, minimum.value_or(0) > 0);
    group.sortOrder = wholeOr(json, {"sort_order"}, 0);
    return group;
}

QString ProductModifierGroup::displayName(const QString& languageCode) const {
    return display(languageCode, nameAr, nameEn, name);
}

bool ProductModifierGroup::isActive(const Json& group) {
    const Json* value = RegisterJson::pick(group, {"is_active", "active"});
    if (!value || value->is_null()) return true;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0.0;
    const QString text = RegisterJson::rawText(*value).value_or(QString()).trimmed().toLower();
    return !(text == QLatin1String("false") || text == QLatin1String("0") ||
             text == QLatin1String("inactive") || text == QLatin1String("disabled"));
}

std::vector<ProductModifierGroup> ProductModifierGroup::groupsFrom(const Json& groups) {
    std::vector<ProductModifierGroup> result;
    if (!groups.is_array()) return result;
    for (const Json& element : groups) {
        // Inactive groups can reach the cache through the register-context load, which stores every
        // group; they are never offered for sale.
        if (!element.is_object() || !isActive(element)) continue;
        auto group = fromJson(element);
        if (!group.key.isEmpty() && !group.options.empty()) result.push_back(std::move(group));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
    return result;
}

} // namespace tpos

#include "features/modifiers/application/modifier_selection.h"

#include "core/localization/translation_table.h"
#include "core/utils/json_read.h"

namespace tpos {

namespace {

// How many of `chosen` the group still offers: an id that has left the catalogue since a cart line
// kept it neither fills the group nor pushes it over its limit.
std::int64_t countOfferedChoices(const QSet<QString>& chosen, const ProductModifierGroup& group) {
    std::int64_t count = 0;
    for (const ProductModifierChoice& choice : group.options)
        if (chosen.contains(choice.id)) ++count;
    return count;
}

} // namespace

ModifierSelection::ModifierSelection(std::vector<ProductModifierGroup> groups,
                                     const std::vector<Json>& initialSelections)
    : _groups(std::move(groups)) {
    for (const ProductModifierGroup& group : _groups)
        _selected.insert(group.key, {});
    for (const Json& map : initialSelections) {
        if (!map.is_object()) continue;
        std::optional<QString> key = JsonRead::rawText(map, "group_key");
        if (!key) {
            if (const std::optional<QString> groupId = JsonRead::rawText(map, "group_id")) {
                const QString type =
                    JsonRead::rawText(map, "group_type").value_or(QStringLiteral("modifier"));
                key = type.trimmed().toLower() + QLatin1Char(':') + *groupId;
            }
        }
        const std::optional<QString> id = JsonRead::rawText(map, "id");
        // Initial choices are kept as they are, even beyond the group's limits; one the group no
        // longer offers counts for nothing and is left out of the result.
        if (key && id && _selected.contains(*key)) _selected[*key].insert(*id);
    }
}

const ProductModifierGroup* ModifierSelection::group(const QString& key) const {
    for (const ProductModifierGroup& group : _groups) {
        if (group.key == key) return &group;
    }
    return nullptr;
}

std::int64_t ModifierSelection::effectiveMinimum(const ProductModifierGroup& group) {
    return group.isRequired && group.minSelections == 0 ? 1 : group.minSelections;
}

bool ModifierSelection::isChosen(const QString& groupKey, const QString& choiceId) const {
    return _selected.value(groupKey).contains(choiceId);
}

void ModifierSelection::toggle(const QString& groupKey, const QString& choiceId) {
    const ProductModifierGroup* owner = group(groupKey);
    if (!owner) return;
    _error.clear();
    QSet<QString>& chosen = _selected[groupKey];
    if (chosen.contains(choiceId)) {
        chosen.remove(choiceId);
    } else if (isSingleChoice(*owner)) {
        chosen = {choiceId};
    } else if (countOfferedChoices(chosen, *owner) < owner->maxSelections) {
        chosen.insert(choiceId);
    }
}

Fils ModifierSelection::selectedPriceFils() const {
    Fils total = 0;
    for (const ProductModifierGroup& group : _groups) {
        for (const ProductModifierChoice& choice : group.options) {
            if (isChosen(group.key, choice.id)) total += choice.priceFils;
        }
    }
    return total;
}

Json ModifierSelection::resultMap(const ProductModifierChoice& choice) {
    Json map = Json::object();
    map["id"] = choice.id;
    map["group_id"] = choice.groupId;
    map["group_key"] = choice.groupKey;
    map["group_type"] = choice.groupType;
    map["name"] = choice.name;
    map["name_ar"] = choice.nameAr;
    map["name_en"] = choice.nameEn;
    map["price_fils"] = choice.priceFils;
    return map;
}

std::optional<std::vector<Json>> ModifierSelection::submit(const QString& languageCode) {
    for (const ProductModifierGroup& group : _groups) {
        const std::int64_t count = countOfferedChoices(_selected.value(group.key), group);
        const std::int64_t minimum = effectiveMinimum(group);
        if (count >= minimum && count <= group.maxSelections) continue;
        const char* key = minimum == group.maxSelections
                              ? (minimum == 1 ? "modifierChooseOne" : "modifierChooseExactly")
                              : (minimum == 0 ? "modifierChooseAtMost" : "modifierChooseRange");
        _error = TranslationTable::screenText(key, languageCode)
                     .replace(QLatin1String("{min}"), QString::number(minimum))
                     .replace(QLatin1String("{max}"), QString::number(group.maxSelections))
                     .replace(QLatin1String("{name}"), group.displayName(languageCode));
        return std::nullopt;
    }
    _error.clear();
    std::vector<Json> result;
    for (const ProductModifierGroup& group : _groups) {
        for (const ProductModifierChoice& choice : group.options) {
            if (isChosen(group.key, choice.id)) result.push_back(resultMap(choice));
        }
    }
    return result;
}

} // namespace tpos

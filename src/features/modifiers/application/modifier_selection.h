#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"
#include "features/modifiers/models/product_modifier_group.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace tpos {

// The choices made in the modifier dialog for one product, with each group's limits: what the
// dialog shows and returns, kept apart from its widgets so a language switch or a test can read it.
class ModifierSelection {
public:
    ModifierSelection(std::vector<ProductModifierGroup> groups,
                      const std::vector<Json>& initialSelections = {});

    const std::vector<ProductModifierGroup>& groups() const { return _groups; }
    bool isChosen(const QString& groupKey, const QString& choiceId) const;
    // A tap on a choice: unchooses a chosen one; replaces the choice of a single-choice group; adds
    // to a multiple-choice group unless it is full (then nothing changes). Clears the error.
    void toggle(const QString& groupKey, const QString& choiceId);
    // The prices of the chosen choices that are among their group's choices.
    Fils selectedPriceFils() const;
    // Checks every group's count; the first group out of its limits sets the error text (in the
    // language) and gives none. Otherwise the chosen choices as cart modifier maps, by group then
    // by choice order.
    std::optional<std::vector<Json>> submit(const QString& languageCode);
    const QString& error() const { return _error; }

    static std::int64_t effectiveMinimum(const ProductModifierGroup& group);
    static bool isSingleChoice(const ProductModifierGroup& group) { return group.maxSelections <= 1; }
    static bool isRequired(const ProductModifierGroup& group) {
        return group.isRequired || group.minSelections > 0;
    }
    static Json resultMap(const ProductModifierChoice& choice);

private:
    const ProductModifierGroup* group(const QString& key) const;

    std::vector<ProductModifierGroup> _groups;
    QHash<QString, QSet<QString>> _selected; // by group key
    QString _error;
};

} // namespace tpos

#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"

#include <QString>
#include <vector>

namespace tpos {

// One option the cashier can pick inside a modifier group.
struct ProductModifierChoice {
    QString id;
    QString groupKey;
    QString groupId;
    QString groupType;
    QString name;
    QString nameAr;
    QString nameEn;
    Fils priceFils = 0;
    bool isAvailable = true;
    std::int64_t sortOrder = 0;

    static ProductModifierChoice fromJson(const Json& json, const QString& groupKey, const QString& groupType,
                                          const QString& groupId);
    QString displayName(const QString& languageCode) const;
};

// A group of modifiers or options of a product (sizes, extras, sauces) with its selection limits.
struct ProductModifierGroup {
    QString key; // group type ":" source id
    QString name;
    QString nameAr;
    QString nameEn;
    std::vector<ProductModifierChoice> options; // available choices with an id, by sort order
    std::int64_t minSelections = 0;
    std::int64_t maxSelections = 1;
    bool isRequired = false;
    std::int64_t sortOrder = 0;

    static ProductModifierGroup fromJson(const Json& json);
    QString displayName(const QString& languageCode) const;

    // Active, keyed groups with at least one option, by sort order.
    static std::vector<ProductModifierGroup> groupsFrom(const Json& groups);
    // The activity test of a stored group: true for null and missing, the boolean itself, non-zero
    // numbers, and any text but "false", "0", "inactive" and "disabled".
    static bool isActive(const Json& group);
};

} // namespace tpos

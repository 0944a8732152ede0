#pragma once

#include "core/utils/json.h"
#include "features/catalog/models/pos_category.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace tpos {

// The colour of every catalogue category, from the server's theme tokens or from an invisible
// marker (variation selector 1-8) at the end of the category's name. Process-wide; configured
// again at every register-context load. UI thread only.
class PosCategoryColorRegistry {
public:
    // The eight colour keys; their order is also the marker order (U+FE00 orange ... U+FE07 slate).
    static const QStringList& colorKeys();

    // Replaces the fixed colours with the valid entries of "category_colors".
    static void configure(const Json& themeTokens);
    static std::optional<QString> colorKeyFor(const QString& categoryId);
    // The colour a key stands for; orange for a key that is not one of the eight.
    static QColor colorOf(const QString& key);

private:
    static QHash<QString, QString>& colors();
};

// The category's colour key: the fixed colour, else its name's marker, else "orange".
QString categoryColorKey(const PosCategory& category);

// White on dark colours, near-black (0xFF111827) on light ones.
QColor readableTextOn(const QColor& background);

} // namespace tpos

#include "features/catalog/models/pos_category_color_registry.h"

#include "core/utils/json_read.h"

#include <cmath>

namespace tpos {

const QStringList& PosCategoryColorRegistry::colorKeys() {
    static const QStringList keys{QStringLiteral("orange"), QStringLiteral("blue"),   QStringLiteral("green"),
                                  QStringLiteral("teal"),   QStringLiteral("purple"), QStringLiteral("pink"),
                                  QStringLiteral("red"),    QStringLiteral("slate")};
    return keys;
}

QColor PosCategoryColorRegistry::colorOf(const QString& key) {
    static const QHash<QString, QRgb> palette{
        {QStringLiteral("orange"), 0xFFF97316}, {QStringLiteral("blue"), 0xFF2563EB},
        {QStringLiteral("green"), 0xFF16A34A},  {QStringLiteral("teal"), 0xFF0D9488},
        {QStringLiteral("purple"), 0xFF7C3AED}, {QStringLiteral("pink"), 0xFFDB2777},
        {QStringLiteral("red"), 0xFFDC2626},    {QStringLiteral("slate"), 0xFF475569},
    };
    return QColor::fromRgba(palette.value(key, 0xFFF97316));
}

QHash<QString, QString>& PosCategoryColorRegistry::colors() {
    static QHash<QString, QString> map;
    return map;
}

void PosCategoryColorRegistry::configure(const Json& themeTokens) {
    QHash<QString, QString> next;
    const auto tokens = themeTokens.is_object() ? themeTokens.find("category_colors") : themeTokens.end();
    if (themeTokens.is_object() && tokens != themeTokens.end() && tokens->is_object()) {
        for (auto it = tokens->begin(); it != tokens->end(); ++it) {
            const QString name =
                JsonRead::asRawText(it.value()).value_or(QStringLiteral("null")).trimmed().toLower();
            if (colorKeys().contains(name)) next.insert(toQString(it.key()), name);
        }
    }
    colors() = std::move(next);
}

std::optional<QString> PosCategoryColorRegistry::colorKeyFor(const QString& categoryId) {
    const auto it = colors().constFind(categoryId);
    if (it == colors().constEnd()) return std::nullopt;
    return *it;
}

QString categoryColorKey(const PosCategory& category) {
    if (auto fixed = PosCategoryColorRegistry::colorKeyFor(category.id)) return *fixed;
    if (category.name.isEmpty()) return PosCategoryColorRegistry::colorKeys().first();
    const char16_t last = category.name.back().unicode();
    if (last >= 0xFE00 && last <= 0xFE07) return PosCategoryColorRegistry::colorKeys().at(last - 0xFE00);
    return PosCategoryColorRegistry::colorKeys().first();
}

QColor readableTextOn(const QColor& background) {
    // Relative luminance (sRGB), then the usual light/dark threshold: (L + 0.05)^2 > 0.15 is light.
    auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = background.toRgb();
    const double luminance =
        0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
    const bool dark = (luminance + 0.05) * (luminance + 0.05) <= 0.15;
    return dark ? QColor(Qt::white) : QColor::fromRgba(0xFF111827);
}

} // namespace tpos

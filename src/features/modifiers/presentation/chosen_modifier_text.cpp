#include "features/modifiers/presentation/chosen_modifier_text.h"

#include "core/localization/ui_language.h"
#include "core/money/fils_money.h"
#include "core/utils/json_read.h"
#include "shared/ui/widgets/bidi_text.h"

namespace tpos {

namespace {

QString chosenModifierName(const Json& modifier, bool arabic) {
    for (const char* key : {arabic ? "name_ar" : "name_en", "name", arabic ? "name_en" : "name_ar"}) {
        const QString name = JsonRead::text(modifier, {key}).value_or(QString()).trimmed();
        if (!name.isEmpty()) return name;
    }
    return {};
}

} // namespace

QString chosenModifierText(const Json& modifier, bool arabic) {
    QString text = chosenModifierName(modifier, arabic);
    if (text.isEmpty()) text = QStringLiteral("-");
    const Fils price = JsonRead::integer(modifier, {"price_fils"}).value_or(0);
    // The sign travels with the amount: outside the island an Arabic line drew "0.250 KWD+".
    if (price != 0)
        text +=
            QLatin1Char(' ') +
            leftToRightIsland(QLatin1Char('+') +
                              FilsMoney::formatKwd(price, QString::fromLatin1(arabic ? UiLanguage::arabic
                                                                                     : UiLanguage::english)));
    return text;
}

} // namespace tpos

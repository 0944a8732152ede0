#include "features/shift/presentation/shift_texts.h"

namespace tpos {

QString ShiftTexts::fill(QString text, std::initializer_list<std::pair<const char*, QString>> values) {
    for (const auto& [name, value] : values)
        text.replace(QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}'), value);
    return text;
}

} // namespace tpos

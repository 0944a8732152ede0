#pragma once

#include "core/utils/json.h"

#include <QString>

namespace tpos {

// A chosen modifier (or option) as the order panels show it, the cart's lines and a website order's
// items alike: its name in the screen's language, else its plain name, else its name in the other
// language ("-" when it has none), then its price when it has one, "+0.150 KWD" ("+0.150 د.ك" in Arabic) kept
// left to right.
QString chosenModifierText(const Json& modifier, bool arabic);

} // namespace tpos

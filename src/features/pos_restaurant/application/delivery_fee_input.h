#pragma once

#include "core/money/fils_money.h"

#include <QString>
#include <optional>

namespace tpos {

// The delivery fee as the cashier types it in dinars ("1.500", "1,5", Arabic-Indic digits). A blank
// field is no fee. A text that is not an amount is refused rather than taken as no fee: a fee the
// cashier typed must never vanish without a word.
class DeliveryFeeInput {
public:
    // What typing leaves in the field: digits (ASCII, Arabic-Indic, Persian), "." and ",".
    static QString typed(const QString& text);
    // The fee in fils: 0 for a blank text, none for a text that is not an amount of 0 or more.
    static std::optional<Fils> parse(const QString& text);
};

} // namespace tpos

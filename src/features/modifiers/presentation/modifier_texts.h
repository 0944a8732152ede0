#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The modifier selection dialog's texts, from the table's "Modifier selection" block, in the
// language of a widget's tree or of a code.
class ModifierTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString requiredChoice() const { return screen("requiredChoice"); }
    QString optionalChoice() const { return screen("optionalChoice"); }
    QString addOnsTotal() const { return screen("addOnsTotal"); }
    QString applyModifiers() const { return screen("applyModifiers"); }
};

} // namespace tpos

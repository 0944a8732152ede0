#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The texts of the start-up page, from the table's "Start-up" block.
class StartupTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString loadingPosData() const { return screen("loadingPosData"); }
    QString openingEmployeeSelection() const { return screen("openingEmployeeSelection"); }
    QString sessionEndedOpeningSignIn() const { return screen("sessionEndedOpeningSignIn"); }
};

} // namespace tpos

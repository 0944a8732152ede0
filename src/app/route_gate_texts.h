#pragma once

#include "shared/ui/widgets/screen_texts.h"

namespace tpos {

// The texts of the route gates' own pages (register set-up needed, shift permission required), from
// the table's "Route gates" block.
class RouteGateTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    QString posSetup() const { return screen("gatePosSetup"); }
    QString setUpDeviceAndRegister() const { return screen("gateSetUpDeviceAndRegister"); }
    QString shiftPermissionRequired() const { return screen("gateShiftPermissionRequired"); }
    QString cannotCloseShift() const { return screen("gateCannotCloseShift"); }
    QString cannotOpenShift() const { return screen("gateCannotOpenShift"); }
    QString backToDashboard() const { return screen("gateBackToDashboard"); }
};

} // namespace tpos

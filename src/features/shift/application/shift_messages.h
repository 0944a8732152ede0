#pragma once

#include <QString>

namespace tpos {

// The text of a shift result or error code, in Arabic or English; an unknown code gets the general
// "could not be completed" text. The one table the shift controller and the shift screens share.
QString localizedShiftMessage(const QString& code, bool arabic);

} // namespace tpos

#pragma once

#include <QString>

namespace tpos {

// The product version this program was built with (the project's version in the build files).
QString appVersion();

} // namespace tpos

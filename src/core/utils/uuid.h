#pragma once

#include <QString>
#include <functional>

namespace tpos {

// Version-4 UUIDs from the secure random source, lower case.
QString uuidV4();

// Callers that make identifiers take a generator so tests can make them predictable.
using UuidGenerator = std::function<QString()>;

} // namespace tpos

#pragma once

#include "core/utils/json.h"

#include <QString>
#include <optional>

namespace tpos {

// How printed documents read the values of a frozen payload and its settings: leniently, never
// failing on a value of the wrong kind.
namespace ReceiptValues {

// Null gives the default; a boolean is itself; a number is true unless 0; a text is true for
// "true", "1", "yes", "on", false for "false", "0", "no", "off", else the default.
bool flag(const Json& value, bool fallback);
// An object as it is; anything else an empty object.
Json map(const Json& value);
// "ar", "en" or "both" exactly; "ar" for anything else.
QString language(const Json& value);
// The value's text trimmed; none when null, empty, "null" or "undefined" in any case.
std::optional<QString> cleaned(const Json& value);
// The value's text as it is (texts untrimmed, numbers in decimal); empty for null.
QString text(const Json& value);
// A number directly, or a text with "," read as the decimal point; none otherwise.
std::optional<double> number(const Json& value);
// The member `key` of an object, or null.
const Json& member(const Json& object, const char* key);

} // namespace ReceiptValues
} // namespace tpos

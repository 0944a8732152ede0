#pragma once

#include "core/utils/json.h"
#include "core/utils/utc_time.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>

namespace tpos {

// The words a record family accepts as true and false (compared trimmed and lower-cased).
struct BoolWords {
    QStringList trueWords;
    QStringList falseWords;

    // "true", "1", "yes", "on" and their negatives.
    static const BoolWords& standard();
};

// A record whose list-valued key holds something that is not a list: the record cannot be read.
// Deliberately not an AppException, so callers never mistake it for a network failure.
class JsonTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Lenient reading of server and stored records, shared by every record family:
// - keys are tried in the order given (snake_case first, then camelCase and aliases);
// - a key whose value is missing is skipped: absent, null, or a text that is blank, "null" or
//   "undefined" after trimming;
// - texts are trimmed; numbers and booleans are accepted as text and text as numbers and booleans.
namespace JsonRead {

using Keys = std::initializer_list<const char*>;

bool isMissing(const Json& value);

// The first present, non-missing value under one of the keys, or nullptr.
const Json* find(const Json& object, Keys keys);

// A value's text form: texts trimmed, integers in decimal, reals in their shortest form, booleans
// as "true"/"false"; none for missing values, objects and lists.
std::optional<QString> asText(const Json& value);
std::optional<std::int64_t> asInteger(const Json& value); // whole reals and integer texts
// As asInteger, but a real number is truncated toward zero (2.7 gives 2, -2.7 gives -2).
std::optional<std::int64_t> asTruncatedInteger(const Json& value);
std::optional<double> asReal(const Json& value);
// A boolean as it is, a number true unless zero, otherwise the family's words.
std::optional<bool> asBool(const Json& value, const BoolWords& words = BoolWords::standard());
std::optional<UtcTime> asTime(const Json& value);

std::optional<QString> text(const Json& object, Keys keys);
std::optional<std::int64_t> integer(const Json& object, Keys keys);
std::optional<double> real(const Json& object, Keys keys);
std::optional<bool> boolean(const Json& object, Keys keys, const BoolWords& words = BoolWords::standard());
std::optional<UtcTime> time(const Json& object, Keys keys);

// Key lists where only null passes on: the value of the first key that is present and not null,
// or nullptr. A blank text stops the search (the caller then reads it as missing).
const Json* firstNonNull(const Json& object, Keys keys);

// The untrimmed text form of any value except null (identifiers): texts as they are, numbers in
// decimal, booleans as "true"/"false", objects and lists as compact JSON.
std::optional<QString> asRawText(const Json& value);
// asRawText of an object's key; none when the value is not an object, or the key is absent or null.
std::optional<QString> rawText(const Json& object, const char* key);

// A text as a JSON text, none as null (how records store optional texts).
inline Json textOrNull(const std::optional<QString>& text) {
    return text ? Json(*text) : Json();
}

// Whole numbers from sloppy input: an integer as it is, a real rounded (truncated toward zero or
// floored), a text parsed as a decimal integer or, with `decimalText`, as a decimal number rounded
// the same way. None for anything else and for values outside the 64-bit range.
enum class Rounding { truncate, floor };
std::optional<std::int64_t> asRoundedInteger(const Json& value, Rounding rounding, bool decimalText);

// A list-valued key: the list, or an empty list when the key is absent or null. Any other value
// makes the whole record unreadable (JsonTypeError).
const Json& strictList(const Json& object, const char* key);
const Json& strictList(const Json& value, const QString& what); // a value that must be a list

// Convenience forms with a default for a missing or unreadable value.
QString textOr(const Json& object, Keys keys, const QString& fallback = {});
std::int64_t integerOr(const Json& object, Keys keys, std::int64_t fallback);
bool booleanOr(const Json& object, Keys keys, bool fallback, const BoolWords& words = BoolWords::standard());

// The object under the first key that holds an object, or an empty object.
Json objectOr(const Json& object, Keys keys);
// The list under the first key that holds a list, or an empty list.
Json listOr(const Json& object, Keys keys);

} // namespace JsonRead
} // namespace tpos

#pragma once

#include "core/utils/json.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace tpos {

// How records written by earlier versions are read while they are brought to the current shape.
// Stricter than the lenient reader in one way (only null passes on to an alias key, so a blank
// text under the first key stops the search) and looser in others, because the old shapes have to
// be taken as they were written.
namespace LegacyRecordReader {

using Keys = std::initializer_list<const char*>;

// The value under the first key whose value is present and not null ("A | B"); null when none.
Json pick(const Json& record, Keys keys);

// The text form, trimmed; none for null, blank text and "null" in any letter case.
std::optional<QString> text(const Json& value);
// text(A) ?? text(B) ?? ...: the first key whose text reads.
std::optional<QString> firstText(const Json& record, Keys keys);
// An integer as it is, another number truncated toward zero, a text parsed as a decimal integer.
std::optional<std::int64_t> wholeNumber(const Json& value);
// A JSON object copied, or the object held in JSON text; an empty object for anything else.
Json object(const Json& value);
// Null counts as true; "false", "0", "no", "inactive" and zero are false; any other text is true.
bool flag(const Json& value);
// An ISO-8601 instant rewritten as UTC text; other text kept trimmed; none when missing.
std::optional<QString> time(const Json& value);

// A list of records rewritten one by one: null or absent gives an empty list, elements that are
// not objects are dropped, and any other value is a JsonTypeError (the record cannot be migrated).
Json objectList(const Json& value, const QString& what, const std::function<void(Json&)>& rewrite);

// Dinar amounts beside their fils amounts: each (decimal key, fils key) pair fills the fils key
// from the decimal one when the fils key holds no whole number of fils. Decimal keys stay.
using FilsPairs = std::initializer_list<std::pair<const char*, const char*>>;
void fillFils(Json& record, FilsPairs pairs);

} // namespace LegacyRecordReader
} // namespace tpos

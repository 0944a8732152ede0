#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json_read.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tpos {

// The reading rules of the register-context family (context record, catalogue, modes,
// availability, modifiers, payment methods), numbered because the records cite them by number.
// Every reader works on a JSON object and never fails on a missing or mistyped scalar; only a
// list-valued key holding a non-list fails (rule 12).
namespace RegisterJson {

using Keys = JsonRead::Keys;

// "true", "1", "yes", "active", "available" / "false", "0", "no", "inactive", "unavailable".
const BoolWords& boolWords();

// Rule 1: the first key whose value is not null; a blank text stops the search.
const Json* pick(const Json& object, Keys keys);

// Rule 2: trimmed text form; missing for null, blank, and "null"/"undefined" in any letter case.
std::optional<QString> cleanText(const Json& value);
std::optional<QString> cleanText(const Json* value);
std::optional<QString> cleanText(const Json& object, Keys keys); // rules 1 + 2

// Rule 3: untrimmed text form (identifiers); missing for null.
std::optional<QString> rawText(const Json& value);
QString rawTextOrEmpty(const Json* value);

// Rule 4: the text form with null written as "null" (a missing "id" gives the identifier "null").
QString interpolatedText(const Json* value);

// Rule 5: a boolean as it is, a number true unless zero, the family's words, else `fallback`.
bool lenientBool(const Json* value, bool fallback = true);
bool lenientBool(const Json& object, Keys keys, bool fallback = true); // rules 1 + 5

// Rule 6: only "true", "1", "yes", "active" (or a true boolean or a non-zero number) are true.
bool strictBool(const Json* value);

// Rule 7: an integer as it is; any other number or decimal text floored; otherwise missing.
std::optional<std::int64_t> quantity(const Json* value);
std::optional<std::int64_t> quantity(const Json& object, Keys keys); // rules 1 + 7

// Rule 8: an integer as it is, another number truncated, a text parsed as a decimal integer.
std::optional<std::int64_t> wholeNumber(const Json* value);

// Rule 9: not null and its trimmed text is neither empty nor "null" in any letter case.
bool notBlank(const Json* value);

// Rule 10: the fils key list when it reads as fils, else the dinar key list converted.
std::optional<Fils> filsAmount(const Json& object, Keys filsKeys, Keys dinarKeys);

// Rule 11: a JSON object copied, anything else an empty object.
Json object(const Json* value);
Json object(const Json& record, const char* key);

// Rule 12: the list under the key (empty when absent or null); any other value fails the record.
const Json& list(const Json& record, const char* key);

// Rule 13: a list (rule 12) whose objects are copied and whose other non-blank values become
// {"code": text, "name": text}; nulls and blank texts are dropped.
Json objectList(const Json& record, const char* key);

} // namespace RegisterJson
} // namespace tpos

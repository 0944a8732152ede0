#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"
#include "core/utils/json_read.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tpos {

// Reading and writing rules shared by the invoice and its tender lines.
namespace InvoiceJson {

// The value under the key, or null.
const Json& at(const Json& object, const char* key);
// A text field in its text form; none when missing.
std::optional<QString> text(const Json& object, JsonRead::Keys keys);
// Fils under `filsKey`, else the first readable dinar value of `dinarKeys`; none when neither reads.
std::optional<Fils> money(const Json& object, const char* filsKey, JsonRead::Keys dinarKeys);
// An integer; another number truncated; else a text parsed as an integer; else none.
std::optional<std::int64_t> integer(const Json& object, const char* key);
// The decimal integer a text holds, as the server's numeric identifiers; null otherwise.
Json integerOf(const std::optional<QString>& text);
// Dinar text of a fils amount ("1.250").
Json dinarText(Fils fils);

} // namespace InvoiceJson
} // namespace tpos

#pragma once

#include "core/utils/json.h"

namespace tpos {

// What the kitchen is owed of a paid sale, one of three: nothing (it has had every line, or what it
// had is no longer known and it is left alone), all of it (it never had the order), or these lines
// (an order it had before: the changes since, CartItem::toJson maps, a removal as a negative
// quantity).
class OwedKitchenLines {
public:
    enum class Owed { nothing, all, theseLines };

    static OwedKitchenLines nothingOwed() { return OwedKitchenLines(Owed::nothing, Json::array()); }
    static OwedKitchenLines allOwed() { return OwedKitchenLines(Owed::all, Json::array()); }
    // No line (or no list) is nothing owed.
    static OwedKitchenLines theseLines(Json lines);

    Owed owed() const { return _owed; }
    // The lines of `theseLines`; an empty list for the other two.
    const Json& lines() const { return _lines; }

    // As an owed step stores it: null for all, the list for these lines, an empty list for nothing.
    Json toStored() const;
    // What a stored value says; a missing value (a record of an earlier version) is nothing owed.
    static OwedKitchenLines fromStored(const Json* stored);

    friend bool operator==(const OwedKitchenLines&, const OwedKitchenLines&) = default;

private:
    OwedKitchenLines(Owed owed, Json lines) : _owed(owed), _lines(std::move(lines)) {}

    Owed _owed;
    Json _lines;
};

} // namespace tpos

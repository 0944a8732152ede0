#pragma once

#include "core/utils/json.h"

#include <QString>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tpos {

// A push body that carries a decimal amount beside its fils twin: the server could read either.
class PosMoneyContractError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Guards the synchronisation push: amounts travel as fils, and a decimal alias never travels together
// with its fils twin.
class PosMoneyContract {
public:
    struct Alias {
        const char* decimalKey;
        const char* canonicalKey;
    };
    // The 21 decimal keys with their fils twins, in the order they are checked.
    static const std::vector<Alias>& aliases();

    // A copy of `body` in which, at every depth, each decimal key whose fils twin is present (null
    // included) is removed. Entries keep their order; the input is not changed.
    static Json canonicalize(const Json& body);

    // Throws PosMoneyContractError naming the first decimal alias found beside its twin.
    static void assertCanonical(const Json& body);
};

} // namespace tpos

#pragma once

#include <QString>
#include <optional>

namespace tpos {

// What a sale takes from the register's shift: whether one is open, and the id the sale carries.
struct SaleShift {
    bool open = false;
    std::optional<QString> shiftId;

    // Selling needs an open shift only where the register asks for one.
    bool allowsSale(bool requireShift) const { return !requireShift || open; }
};

} // namespace tpos

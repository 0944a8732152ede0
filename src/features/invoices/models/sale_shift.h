#pragma once

#include <QString>
#include <optional>

namespace tpos {

// What a sale takes from the register's shift: whether one is open, and the id the sale carries.
struct SaleShift {
    bool open = false;
    std::optional<QString> shiftId;
    // The open shift is being closed: its cash is counted and its close may have reached the
    // server, so no sale may carry it any more.
    bool closing = false;

    // Selling needs an open shift only where the register asks for one; never into a closing one.
    bool allowsSale(bool requireShift) const { return !closing && (!requireShift || open); }
};

} // namespace tpos

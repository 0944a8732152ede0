#pragma once

#include "core/money/fils_money.h"
#include "core/utils/json.h"
#include "core/utils/utc_time.h"
#include "features/invoices/models/sale_shift.h"

#include <QString>
#include <optional>

namespace tpos {

// One shift of this register: open while it has an id and no closing time. The id is the server's
// (decimal digits) once the server knows the shift, else the UUID made when it was opened offline.
// A shift opened offline keeps that UUID as its local id once the server has numbered it: the sales
// made before carry it as their shift id.
struct ShiftState {
    std::optional<QString> shiftId;
    std::optional<UtcTime> openedAt;
    std::optional<UtcTime> closedAt;
    Fils openingCashFils = 0;
    std::optional<Fils> closingCashFils;
    bool syncPending = false;
    std::optional<QString> openedByEmployeeId;
    std::optional<QString> openedByEmployeeName;
    std::optional<QString> closedByEmployeeId;
    std::optional<QString> closedByEmployeeName;
    std::optional<QString> closingNotes;
    std::optional<QString> localId; // "local_offline_uuid": the UUID it was opened under offline

    static ShiftState fromJson(const Json& object);
    // The eleven keys in a fixed order, then "local_offline_uuid" when the shift has a local id.
    Json toJson() const;

    bool isOpen() const { return shiftId.has_value() && !closedAt.has_value(); }
    // What a sale takes from the shift.
    SaleShift forSale() const { return {isOpen(), shiftId}; }
    // Whether a sale's shift id names this shift: its id, or the local id it was opened under.
    bool answersTo(const QString& invoiceShiftId) const {
        return !invoiceShiftId.isEmpty() && (invoiceShiftId == shiftId || invoiceShiftId == localId);
    }
    bool isEmpty() const { return *this == ShiftState{}; }

    friend bool operator==(const ShiftState&, const ShiftState&) = default;
};

// What opening or closing a shift reports: whether it waits for synchronisation, and the text.
struct ShiftOperationResult {
    bool offline = false;
    QString message;
};

// Selling needs an open shift only where the register asks for one.
struct ShiftGuard {
    static bool canSell(bool requireShift, const ShiftState& shift) {
        return shift.forSale().allowsSale(requireShift);
    }
};

} // namespace tpos

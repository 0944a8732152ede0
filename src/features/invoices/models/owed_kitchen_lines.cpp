#include "features/invoices/models/owed_kitchen_lines.h"

namespace tpos {

OwedKitchenLines OwedKitchenLines::theseLines(Json lines) {
    if (!lines.is_array() || lines.empty()) return nothingOwed();
    return OwedKitchenLines(Owed::theseLines, std::move(lines));
}

Json OwedKitchenLines::toStored() const {
    return _owed == Owed::all ? Json() : _lines;
}

OwedKitchenLines OwedKitchenLines::fromStored(const Json* stored) {
    if (!stored) return nothingOwed();
    if (stored->is_null()) return allOwed();
    return theseLines(*stored);
}

} // namespace tpos

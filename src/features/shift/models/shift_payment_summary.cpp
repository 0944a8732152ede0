#include "features/shift/models/shift_payment_summary.h"

namespace tpos {

Json ShiftPaymentSummary::toJson() const {
    Json json = Json::object();
    json["method"] = method;
    json["label"] = label ? Json(*label) : Json();
    json["invoice_count"] = invoiceCount;
    json["total_fils"] = totalFils;
    return json;
}

} // namespace tpos

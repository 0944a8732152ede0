#pragma once

#include "core/utils/json.h"
#include "core/utils/utc_time.h"

#include <QString>

namespace tpos {

// A delivery address of a customer.
struct PosCustomerAddress {
    QString uuid;
    QString title; // the label: home, work...
    QString addressLine1;
    UtcTime updatedAt; // 1970-01-01 when missing or unreadable

    static PosCustomerAddress fromJson(const Json& object);
    Json toJson() const;

    friend bool operator==(const PosCustomerAddress&, const PosCustomerAddress&) = default;
};

} // namespace tpos

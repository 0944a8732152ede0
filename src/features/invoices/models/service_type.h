#pragma once

#include <QString>
#include <optional>

namespace tpos {

// How an order is served. Stored and sent as the member's name (the invoice's "service_type").
enum class ServiceType { dineIn, takeaway, delivery };

QString serviceTypeName(ServiceType type); // "dineIn", "takeaway", "delivery"
// The member whose name equals the text exactly (case-sensitive); none otherwise.
std::optional<ServiceType> serviceTypeFromName(const QString& name);

} // namespace tpos

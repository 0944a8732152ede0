#include "features/invoices/models/service_type.h"

namespace tpos {

QString serviceTypeName(ServiceType type) {
    switch (type) {
    case ServiceType::dineIn: return QStringLiteral("dineIn");
    case ServiceType::takeaway: return QStringLiteral("takeaway");
    case ServiceType::delivery: break;
    }
    return QStringLiteral("delivery");
}

std::optional<ServiceType> serviceTypeFromName(const QString& name) {
    for (ServiceType type : {ServiceType::dineIn, ServiceType::takeaway, ServiceType::delivery}) {
        if (serviceTypeName(type) == name) return type;
    }
    return std::nullopt;
}

} // namespace tpos

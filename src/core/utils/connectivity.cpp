#include "core/utils/connectivity.h"

#include <QNetworkInformation>

namespace tpos {

QStringList systemConnectionKinds() {
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend()) return {};
    const QNetworkInformation* information = QNetworkInformation::instance();
    if (!information) return {};
    switch (information->reachability()) {
    case QNetworkInformation::Reachability::Disconnected: return {QStringLiteral("none")};
    case QNetworkInformation::Reachability::Unknown: return {};
    default: return {QStringLiteral("other")};
    }
}

bool systemReportsOnline() {
    return systemConnectionKinds() != QStringList{QStringLiteral("none")};
}

} // namespace tpos

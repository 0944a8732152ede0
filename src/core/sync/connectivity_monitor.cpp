#include "core/sync/connectivity_monitor.h"

#include <QNetworkInformation>

namespace tpos {

const Provider<ConnectivityMonitor> connectivityProvider{
    "connectivity", [](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> {
        return std::make_shared<SystemConnectivityMonitor>();
    }};

namespace {
QNetworkInformation* information() {
    if (!QNetworkInformation::instance()) QNetworkInformation::loadDefaultBackend();
    return QNetworkInformation::instance();
}
} // namespace

SystemConnectivityMonitor::SystemConnectivityMonitor(QObject* parent) : ConnectivityMonitor(parent) {
    if (QNetworkInformation* info = information()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability) { Q_EMIT connectionChanged(hasConnection()); });
    }
}

bool SystemConnectivityMonitor::hasConnection() const {
    const QNetworkInformation* info = information();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

} // namespace tpos

#include "core/sync/connectivity_monitor.h"

#include "core/utils/connectivity.h"

#include <QNetworkInformation>

namespace tpos {

const Provider<ConnectivityMonitor> connectivityProvider{
    "connectivity", [](ProviderContainer&) -> std::shared_ptr<ConnectivityMonitor> {
        return std::make_shared<SystemConnectivityMonitor>();
    }};

SystemConnectivityMonitor::SystemConnectivityMonitor(QObject* parent) : ConnectivityMonitor(parent) {
    systemConnectionKinds(); // loads the platform's backend, when it has one
    if (QNetworkInformation* info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability) { Q_EMIT connectionChanged(hasConnection()); });
    }
}

bool SystemConnectivityMonitor::hasConnection() const {
    return systemReportsOnline();
}

} // namespace tpos

#pragma once

#include "core/utils/provider_container.h"

#include <QObject>

namespace tpos {

// Whether the platform reports a network connection at all. It says nothing of the server: a
// connected device may still fail to reach it.
class ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // False only when the platform reports that no network connection exists.
    virtual bool hasConnection() const = 0;

Q_SIGNALS:
    void connectionChanged(bool connected);
};

// The platform's reachability (QNetworkInformation). Without a backend the state is unknown and
// counts as connected, so requests are tried.
class SystemConnectivityMonitor final : public ConnectivityMonitor {
    Q_OBJECT
public:
    explicit SystemConnectivityMonitor(QObject* parent = nullptr);
    bool hasConnection() const override;
};

// A monitor whose answer is set by hand (tests, and hosts without a reachability service).
class ManualConnectivityMonitor final : public ConnectivityMonitor {
    Q_OBJECT
public:
    explicit ManualConnectivityMonitor(bool connected = true, QObject* parent = nullptr)
        : ConnectivityMonitor(parent), _connected(connected) {}
    bool hasConnection() const override { return _connected; }
    void setConnected(bool connected) {
        if (connected == _connected) return;
        _connected = connected;
        Q_EMIT connectionChanged(connected);
    }

private:
    bool _connected;
};

extern const Provider<ConnectivityMonitor> connectivityProvider;

} // namespace tpos

#include "shared/services/network/lan_connector.h"

#include "shared/services/network/socket_wake.h"

#include "core/utils/lan_address.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <algorithm>
#include <qcorosignal.h>

namespace tpos {

QCoro::Task<bool> TcpLanConnector::reachable(QString host, int port, std::chrono::milliseconds timeout) {
    auto attempt = tcpConnectionError(std::move(host), port, timeout);
    const std::optional<QString> error = co_await std::move(attempt);
    co_return !error.has_value();
}

QCoro::Task<std::optional<QString>> tcpConnectionError(QString host, int port,
                                                       std::chrono::milliseconds timeout) {
    if (port < 1 || port > 65535) co_return QStringLiteral("Invalid port %1").arg(port);
    // A zero-padded address means the machine it names, not the one the system reads it as.
    const LanAddress::HostReading address = LanAddress::readHost(host.trimmed());
    if (!address.ok()) co_return address.reason->in(QStringLiteral("en"));
    QTcpSocket socket;
    SocketWake wake(socket); // declared after the socket: it goes first
    socket.setProxy(QNetworkProxy::NoProxy);
    const QDeadlineTimer deadline(timeout);
    socket.connectToHost(LanAddress::socketHost(address.host), quint16(port));
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.error() != QAbstractSocket::UnknownSocketError ||
            socket.state() == QAbstractSocket::UnconnectedState) {
            const QString error = socket.errorString();
            socket.abort();
            co_return error;
        }
        if (deadline.hasExpired()) {
            socket.abort();
            co_return QStringLiteral("Connection timed out");
        }
        wake.armFor(deadline.remainingTime());
        co_await qCoro(&wake, &SocketWake::woken);
    }
    socket.abort();
    co_return std::nullopt;
}

QCoro::Task<std::vector<bool>> reachableTargets(LanConnector& connector, std::vector<LanTarget> targets,
                                                std::chrono::milliseconds timeout) {
    // Tasks start at once, so every attempt runs while the first one is awaited.
    std::vector<QCoro::Task<bool>> attempts;
    attempts.reserve(targets.size());
    for (const LanTarget& target : targets) {
        auto attempt = connector.reachable(target.host, target.port, timeout);
        attempts.push_back(std::move(attempt));
    }
    std::vector<bool> reachable;
    reachable.reserve(attempts.size());
    for (auto& attempt : attempts) {
        const bool open = co_await std::move(attempt);
        reachable.push_back(open);
    }
    co_return reachable;
}

QCoro::Task<> scanLanNetworks(LanConnector& connector, QStringList prefixes, QSet<QString> ownAddresses,
                              LanScanOptions options, std::function<void(const LanTarget&)> onHit,
                              std::function<void(double)> onProgress) {
    const int portCount = int(options.ports.size());
    const double total = double(prefixes.size()) * 254 * portCount;
    int finished = 0;
    for (const QString& prefix : prefixes) {
        for (int first = 1; first <= 254; first += options.batchHosts) {
            const int last = std::min(254, first + options.batchHosts - 1);
            std::vector<LanTarget> targets;
            for (int host = first; host <= last; ++host) {
                const QString address = prefix + QLatin1Char('.') + QString::number(host);
                if (ownAddresses.contains(address)) continue;
                for (int port : options.ports)
                    targets.push_back({address, port});
            }
            const std::vector<LanTarget> tried = targets;
            auto batch = reachableTargets(connector, std::move(targets), options.attemptTimeout);
            const std::vector<bool> open = co_await std::move(batch);
            for (size_t i = 0; i < tried.size(); ++i) {
                if (open[i]) onHit(tried[i]);
            }
            finished += (last - first + 1) * portCount;
            if (onProgress && total > 0) onProgress(std::clamp(finished / total, 0.0, 1.0));
        }
    }
}

const Provider<LanConnector> lanConnectorProvider{
    "lanConnector", [](ProviderContainer&) { return std::make_shared<TcpLanConnector>(); }};

} // namespace tpos

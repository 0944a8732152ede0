#pragma once

#include "core/host/binary_messenger.h"
#include "shared/services/printing/transport/raw_printer_channel.h"

#include <QObject>
#include <QPointer>

namespace tpos {

// Carries one host reply to the call that waits for it.
class HostReplyWaiter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void replied(const QByteArray& reply);
};

// The raw-printer channel over the host program's messenger: each call is encoded, sent on
// "net.tarvelo.pos/printer" and answered by the host. Once the host has released its messenger
// (the window is closing), calls fail as when there is no host.
class HostRawPrinterChannel final : public RawPrinterChannel {
public:
    explicit HostRawPrinterChannel(BinaryMessenger* messenger) : _messenger(messenger) {}

    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override;

private:
    QPointer<BinaryMessenger> _messenger;
};

} // namespace tpos

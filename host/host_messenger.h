#pragma once

#include "core/host/binary_messenger.h"

#include <QHash>

// The host's messenger: the module sends calls on named channels, the host's handlers answer.
// Every call is delivered later on this object's thread (the window thread), one at a time.
class HostMessenger final : public tpos::BinaryMessenger {
public:
    using Handler = std::function<void(const QByteArray& message, Reply reply)>;

    // Serves `channel` with `handler`; an empty handler stops serving it.
    void setHandler(const QString& channel, Handler handler);
    // A channel without a handler answers "not implemented".
    void send(const QString& channel, const QByteArray& message, Reply reply) override;

private:
    QHash<QString, Handler> _handlers;
};

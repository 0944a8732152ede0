#include "host_messenger.h"

#include "core/host/method_call_codec.h"

void HostMessenger::setHandler(const QString& channel, Handler handler) {
    if (handler) {
        _handlers.insert(channel, std::move(handler));
    } else {
        _handlers.remove(channel);
    }
}

void HostMessenger::send(const QString& channel, const QByteArray& message, Reply reply) {
    QMetaObject::invokeMethod(
        this,
        [this, channel, message, reply = std::move(reply)] {
            const auto handler = _handlers.constFind(channel);
            if (handler == _handlers.constEnd()) {
                reply(tpos::method_codec::encodeNotImplemented());
                return;
            }
            (*handler)(message, reply);
        },
        Qt::QueuedConnection);
}

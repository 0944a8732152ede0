#pragma once

// Shared between the host program and the application module, which the host loads but does not
// link: this header stays header-only and depends on Qt Core alone.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

namespace tpos {

// The host program's side of its named channels, handed to the module at start. A call is one
// encoded message (method_call_codec.h) and is answered by exactly one encoded reply, delivered
// later on the thread that sent the call. The two sides share no memory beyond these messages.
// It is a QObject so that the module can tell, through a QPointer, when the host released it.
class BinaryMessenger : public QObject {
public:
    using Reply = std::function<void(const QByteArray& reply)>;

    // Sends `message` on `channel`; `reply` is called once, later, with the encoded answer (an
    // empty reply when nothing on the host serves the channel or the method).
    virtual void send(const QString& channel, const QByteArray& message, Reply reply) = 0;
};

} // namespace tpos

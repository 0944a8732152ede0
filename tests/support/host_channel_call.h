#pragma once

#include "core/host/method_call_codec.h"
#include "host_messenger.h"
#include "printer_method_channel.h"

#include <QTest>
#include <memory>

namespace tpos::test {

// The replies one call received, counted: the channel must answer every call exactly once.
struct HostCallState {
    int replies = 0;
    QByteArray lastReply;
};

// Sends one call on the raw-printer channel as the module does and returns its state at once.
inline std::shared_ptr<HostCallState> startHostCall(HostMessenger& messenger, const QString& method,
                                                    const QVariant& arguments = {}) {
    auto state = std::make_shared<HostCallState>();
    messenger.send(PrinterMethodChannel::channelName, method_codec::encodeMethodCall(method, arguments),
                   [state](const QByteArray& reply) {
                       ++state->replies;
                       state->lastReply = reply;
                   });
    return state;
}

// Sends one call and waits (generously: spooler calls on a loaded machine) for its reply.
inline method_codec::MethodReply hostCall(HostMessenger& messenger, const QString& method,
                                          const QVariant& arguments = {}) {
    const auto state = startHostCall(messenger, method, arguments);
    if (!QTest::qWaitFor([&] { return state->replies > 0; }, 60000)) {
        method_codec::MethodReply none;
        none.kind = method_codec::MethodReply::Kind::error;
        none.code = QStringLiteral("TEST_NO_REPLY");
        return none;
    }
    return method_codec::decodeReply(state->lastReply);
}

inline QVariantMap printerArguments(const QString& uri, const QByteArray& bytes = {}) {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("connectionUri"), uri);
    if (!bytes.isNull()) arguments.insert(QStringLiteral("bytes"), bytes);
    return arguments;
}

} // namespace tpos::test

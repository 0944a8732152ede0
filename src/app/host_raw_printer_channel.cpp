#include "app/host_raw_printer_channel.h"

#include "core/host/method_call_codec.h"

#include <qcorosignal.h>

#include <memory>

namespace tpos {

QCoro::Task<QVariant> HostRawPrinterChannel::invokeMethod(QString method, QVariant arguments) {
    if (!_messenger) {
        throw RawPrinterChannelMissingError(operationFailed,
                                            QStringLiteral("The host program's printer channel is closed (") +
                                                method + QStringLiteral(")."));
    }
    // The waiter lives with this call: a caller that gives up (its time limit) drops the late reply.
    auto waiter = std::make_shared<HostReplyWaiter>();
    QPointer<HostReplyWaiter> target(waiter.get());
    _messenger->send(channelName, method_codec::encodeMethodCall(method, arguments),
                     [target](const QByteArray& reply) {
                         if (target) Q_EMIT target->replied(reply);
                     });
    const QByteArray encoded = co_await qCoro(waiter.get(), &HostReplyWaiter::replied);
    const method_codec::MethodReply reply = method_codec::decodeReply(encoded);
    switch (reply.kind) {
    case method_codec::MethodReply::Kind::success: co_return reply.value;
    case method_codec::MethodReply::Kind::error: throw RawPrinterChannelError(reply.code, reply.message);
    case method_codec::MethodReply::Kind::notImplemented: break;
    }
    throw RawPrinterChannelMissingError(operationFailed, QStringLiteral("The host program does not serve ") +
                                                             method +
                                                             QStringLiteral(" on its printer channel."));
}

} // namespace tpos

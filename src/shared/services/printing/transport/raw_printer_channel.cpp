#include "shared/services/printing/transport/raw_printer_channel.h"

#include "core/utils/json.h"

#include <QVariantMap>

namespace tpos {

RawPrinterChannelError::RawPrinterChannelError(QString code, QString message)
    : std::runtime_error(toStdString(message)), _code(std::move(code)), _message(std::move(message)) {}

QCoro::Task<> RawPrinterChannel::sendEscPos(QByteArray bytes, QString connectionUri) {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("bytes"), bytes);
    arguments.insert(QStringLiteral("connectionUri"), connectionUri);
    co_await invokeMethod(QStringLiteral("sendEscPos"), arguments);
}

QCoro::Task<QVariantList> RawPrinterChannel::discoverPrinters() {
    const QVariant answer = co_await invokeMethod(QStringLiteral("discoverPrinters"), QVariant());
    co_return answer.toList();
}

QCoro::Task<> RawPrinterChannel::probePrinter(QString connectionUri) {
    QVariantMap arguments;
    arguments.insert(QStringLiteral("connectionUri"), connectionUri);
    co_await invokeMethod(QStringLiteral("probePrinter"), arguments);
}

QCoro::Task<QVariant> UnavailableRawPrinterChannel::invokeMethod(QString method, QVariant) {
    throw RawPrinterChannelMissingError(
        operationFailed, QStringLiteral("The host program's printer channel is not available (") + method +
                             QStringLiteral(")."));
    co_return QVariant();
}

const Provider<RawPrinterChannel> rawPrinterChannelProvider{
    "rawPrinterChannel", [](ProviderContainer&) { return std::make_shared<UnavailableRawPrinterChannel>(); }};

} // namespace tpos

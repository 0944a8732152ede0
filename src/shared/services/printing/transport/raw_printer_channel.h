#pragma once

#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>

namespace tpos {

// A failure answered on the raw-printer channel: the host's error code and message.
class RawPrinterChannelError : public std::runtime_error {
public:
    RawPrinterChannelError(QString code, QString message);
    const QString& code() const { return _code; }
    const QString& message() const { return _message; }

private:
    QString _code;
    QString _message;
};

// The channel has no handler on the other side (no host program): nothing was attempted.
class RawPrinterChannelMissingError : public RawPrinterChannelError {
public:
    using RawPrinterChannelError::RawPrinterChannelError;
};

// The host program's channel "net.tarvelo.pos/printer" to printers installed in Windows. Calls go
// from the module to the host only, one message each way with encoded values (maps, lists, texts,
// byte arrays), so the two sides share no memory. The host serves one call at a time.
class RawPrinterChannel {
public:
    static inline const QString channelName = QStringLiteral("net.tarvelo.pos/printer");
    static inline const QString operationFailed = QStringLiteral("PRINTER_OPERATION_FAILED");

    virtual ~RawPrinterChannel() = default;

    // One call: the method's name and its arguments; the answer (null for none), or a
    // RawPrinterChannelError.
    virtual QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) = 0;

    // Prints the bytes unchanged as one raw document on the installed printer named in the URI.
    QCoro::Task<> sendEscPos(QByteArray bytes, QString connectionUri);
    // One map per installed printer: "name", "type", "connectionUri", "details".
    QCoro::Task<QVariantList> discoverPrinters();
    // Opens and closes the installed printer named in the URI.
    QCoro::Task<> probePrinter(QString connectionUri);

    // Calls from the host to the module: the module installs one handler; a channel implementation
    // passes each incoming call to deliverIncomingCall, which answers with no value without one.
    using IncomingCallHandler = std::function<QVariant(const QString& method, const QVariant& arguments)>;
    void setIncomingCallHandler(IncomingCallHandler handler) { _incoming = std::move(handler); }
    bool hasIncomingCallHandler() const { return bool(_incoming); }
    QVariant deliverIncomingCall(const QString& method, const QVariant& arguments) const {
        return _incoming ? _incoming(method, arguments) : QVariant();
    }

private:
    IncomingCallHandler _incoming;
};

// The channel of a module that runs without the host program: every call fails.
class UnavailableRawPrinterChannel final : public RawPrinterChannel {
public:
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override;
};

extern const Provider<RawPrinterChannel> rawPrinterChannelProvider;

} // namespace tpos

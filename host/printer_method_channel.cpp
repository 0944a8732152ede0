#include "printer_method_channel.h"

#include "core/host/method_call_codec.h"
#include "host_messenger.h"
#include "printer_address.h"

#include <QMutexLocker>

namespace codec = tpos::method_codec;

namespace {
QVariantMap argumentMap(const QVariant& arguments) {
    if (arguments.typeId() != QMetaType::QVariantMap) {
        throw SpoolerError(QStringLiteral("Printer arguments are missing."));
    }
    return arguments.toMap();
}

QVariant requiredArgument(const QVariant& arguments, const QString& key, QMetaType::Type type) {
    const QVariantMap map = argumentMap(arguments);
    const QVariant value = map.value(key);
    const bool empty =
        type == QMetaType::QString ? value.toString().isEmpty() : value.toByteArray().isEmpty();
    if (value.typeId() != type || empty) throw SpoolerError(key + QStringLiteral(" is required."));
    return value;
}

QString stringArgument(const QVariant& arguments, const QString& key) {
    return requiredArgument(arguments, key, QMetaType::QString).toString();
}

QByteArray bytesArgument(const QVariant& arguments, const QString& key) {
    return requiredArgument(arguments, key, QMetaType::QByteArray).toByteArray();
}

QByteArray failure(const QString& message) {
    return codec::encodeError(PrinterMethodChannel::errorCode, message);
}
} // namespace

PrinterMethodChannel::PrinterMethodChannel(HostMessenger& messenger,
                                           std::unique_ptr<RawPrinterSpooler> spooler)
    : _messenger(messenger), _spooler(std::move(spooler)), _workerContext(std::make_unique<QObject>()) {
    _worker.setObjectName(QStringLiteral("printer spooler"));
    _workerContext->moveToThread(&_worker);
    _worker.start();
    _messenger.setHandler(channelName, [this](const QByteArray& message, Reply reply) {
        handlePrinterMethodCall(message, reply);
    });
}

PrinterMethodChannel::~PrinterMethodChannel() {
    _messenger.setHandler(channelName, {});
    _closing = true;
    _worker.quit();
    _worker.wait();
    _workerContext.reset();
    deliverFinished();
    std::map<quint64, Reply> unanswered;
    unanswered.swap(_waiting);
    for (auto& [id, reply] : unanswered)
        reply(failure(QStringLiteral("The printer channel was closed.")));
}

QVariantMap PrinterMethodChannel::printerMap(const InstalledPrinter& printer, const QString& source) {
    QVariantMap details;
    details.insert(QStringLiteral("source"), source);
    details.insert(QStringLiteral("port"), printer.port);
    details.insert(QStringLiteral("default"), printer.isDefault);
    QVariantMap map;
    map.insert(QStringLiteral("name"), printer.name);
    map.insert(QStringLiteral("type"), QStringLiteral("usb"));
    map.insert(QStringLiteral("connectionUri"), printer_address::connectionUri(printer.name));
    map.insert(QStringLiteral("details"), details);
    return map;
}

void PrinterMethodChannel::handlePrinterMethodCall(const QByteArray& message, Reply reply) {
    codec::MethodCall call;
    if (!codec::decodeMethodCall(message, &call)) {
        reply(failure(QStringLiteral("The printer call could not be read.")));
        return;
    }
    try {
        if (call.method == QLatin1String("discoverPrinters")) {
            runOnSpooler(
                [](RawPrinterSpooler& spooler) {
                    QVariantList printers;
                    for (const InstalledPrinter& printer : spooler.listPrinters())
                        printers.append(printerMap(printer, spooler.source()));
                    return QVariant(printers);
                },
                std::move(reply));
        } else if (call.method == QLatin1String("probePrinter")) {
            const QString name = printer_address::printerNameFromUri(
                stringArgument(call.arguments, QStringLiteral("connectionUri")));
            runOnSpooler(
                [name](RawPrinterSpooler& spooler) {
                    spooler.probePrinter(name);
                    return QVariant();
                },
                std::move(reply));
        } else if (call.method == QLatin1String("sendEscPos")) {
            const QByteArray bytes = bytesArgument(call.arguments, QStringLiteral("bytes")); // read first
            const QString name = printer_address::printerNameFromUri(
                stringArgument(call.arguments, QStringLiteral("connectionUri")));
            runOnSpooler(
                [name, bytes](RawPrinterSpooler& spooler) {
                    spooler.sendRawJob(name, bytes);
                    return QVariant();
                },
                std::move(reply));
        } else {
            reply(codec::encodeNotImplemented());
        }
    } catch (const std::exception& error) {
        reply(failure(QString::fromUtf8(error.what())));
    }
}

void PrinterMethodChannel::runOnSpooler(Work work, Reply reply) {
    const quint64 id = ++_nextCall;
    _waiting.emplace(id, std::move(reply));
    QMetaObject::invokeMethod(
        _workerContext.get(),
        [this, id, work = std::move(work)] {
            QByteArray answer;
            try {
                if (_closing) throw SpoolerError(QStringLiteral("The printer channel was closed."));
                answer = codec::encodeSuccess(work(*_spooler));
            } catch (const std::exception& error) {
                answer = failure(QString::fromUtf8(error.what()));
            } catch (...) {
                answer = failure(QStringLiteral("The printer operation failed."));
            }
            {
                QMutexLocker lock(&_finishedMutex);
                _finished.emplace_back(id, std::move(answer));
            }
            QMetaObject::invokeMethod(
                this, [this] { deliverFinished(); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void PrinterMethodChannel::deliverFinished() {
    std::vector<std::pair<quint64, QByteArray>> finished;
    {
        QMutexLocker lock(&_finishedMutex);
        finished.swap(_finished);
    }
    for (auto& [id, answer] : finished) {
        auto waiting = _waiting.find(id);
        if (waiting == _waiting.end()) continue;
        Reply reply = std::move(waiting->second);
        _waiting.erase(waiting);
        reply(answer);
    }
}

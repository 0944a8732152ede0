#include "support/fake_raw_printer_channel.h"

#include "shared/services/printing/transport/printer_connection_uri.h"

#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <qcorosignal.h>

using namespace tpos;

namespace {
[[noreturn]] void fail(const QString& message) {
    throw RawPrinterChannelError(RawPrinterChannel::operationFailed, message);
}

// The map's text under `key`, or the host's "<key> is required." for a missing, mistyped or empty one.
QString requiredText(const QVariantMap& arguments, const QString& key) {
    const QVariant value = arguments.value(key);
    if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
        fail(key + QStringLiteral(" is required."));
    return value.toString();
}
} // namespace

QCoro::Task<QVariant> FakeRawPrinterChannel::invokeMethod(QString method, QVariant arguments) {
    calls << method;
    if (method == QLatin1String("discoverPrinters")) {
        if (listingFails) fail(QStringLiteral("Unable to list Windows printers: Access is denied."));
        QVariantList printers;
        for (const InstalledPrinter& printer : installed) {
            QVariantMap details{{QStringLiteral("source"), QStringLiteral("windows_spooler")},
                                {QStringLiteral("port"), printer.port},
                                {QStringLiteral("default"), printer.isDefault}};
            printers << QVariantMap{{QStringLiteral("name"), printer.name},
                                    {QStringLiteral("type"), QStringLiteral("usb")},
                                    {QStringLiteral("connectionUri"), installedPrinterUri(printer.name)},
                                    {QStringLiteral("details"), details}};
        }
        co_return printers;
    }
    if (method != QLatin1String("sendEscPos") && method != QLatin1String("probePrinter")) {
        fail(QStringLiteral("Method not implemented: ") + method);
    }
    if (arguments.typeId() != QMetaType::QVariantMap) fail(QStringLiteral("Printer arguments are missing."));
    const QVariantMap map = arguments.toMap();
    QByteArray bytes;
    if (method == QLatin1String("sendEscPos")) {
        // The host reads the bytes first.
        const QVariant value = map.value(QStringLiteral("bytes"));
        if (value.typeId() != QMetaType::QByteArray || value.toByteArray().isEmpty()) {
            fail(QStringLiteral("bytes is required."));
        }
        bytes = value.toByteArray();
    }
    const InstalledPrinterName name =
        installedPrinterName(requiredText(map, QStringLiteral("connectionUri")));
    if (!name.name) fail(name.error);
    const bool known = std::any_of(installed.begin(), installed.end(),
                                   [&](const InstalledPrinter& p) { return p.name == *name.name; });
    if (!known || unopenable.contains(*name.name)) {
        fail(QStringLiteral("Unable to open Windows printer: The printer name is invalid."));
    }
    if (method == QLatin1String("sendEscPos")) sent.push_back({*name.name, bytes});
    co_return QVariant();
}

QCoro::Task<QVariant> SilentRawPrinterChannel::invokeMethod(QString, QVariant) {
    QTimer never;
    never.setSingleShot(true);
    never.start(std::chrono::hours(1));
    co_await qCoro(&never, &QTimer::timeout);
    co_return QVariant();
}

#pragma once

#include "shared/services/printing/transport/raw_printer_channel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The host program's side of the raw-printer channel, with printers "installed" in memory: it
// checks arguments and finds printers by name as the host does, and keeps what it was sent.
class FakeRawPrinterChannel : public tpos::RawPrinterChannel {
public:
    struct InstalledPrinter {
        QString name;
        QString port;
        bool isDefault = false;
    };
    struct SentDocument {
        QString printerName;
        QByteArray bytes;
    };

    std::vector<InstalledPrinter> installed;
    QStringList unopenable;         // printers that fail to open
    bool listingFails = false;      // discoverPrinters fails as when Windows cannot list
    std::vector<SentDocument> sent; // documents printed, in order
    QStringList calls;              // method names, in order

    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override;
};

// A host program that takes every call and never answers.
class SilentRawPrinterChannel : public tpos::RawPrinterChannel {
public:
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override;
};

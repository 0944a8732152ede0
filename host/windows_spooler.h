#pragma once

#include <QtGlobal>

#if defined(Q_OS_WIN)

#include "raw_printer_spooler.h"

// The Windows print spooler: local and connected printers, a RAW document of one page per send.
class WindowsSpooler : public RawPrinterSpooler {
public:
    QString source() const override { return QStringLiteral("windows_spooler"); }
    std::vector<InstalledPrinter> listPrinters() override;
    void probePrinter(const QString& name) override;
    void sendRawJob(const QString& name, const QByteArray& bytes) override;
};

#endif

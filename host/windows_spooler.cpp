#include "windows_spooler.h"

#if defined(Q_OS_WIN)

#include <windows.h>
#include <winspool.h>

#include <vector>

namespace {
const wchar_t documentName[] = L"Tarvelo POS receipt";

QString lastWin32ErrorMessage() {
    const DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                            FORMAT_MESSAGE_ALLOCATE_BUFFER,
                                        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = length && buffer ? QString::fromWCharArray(buffer, static_cast<qsizetype>(length))
                                    : QStringLiteral("Windows printer error");
    if (buffer) LocalFree(buffer);
    return text;
}

// Local and connected printers, level 2 (name, port, attributes).
std::vector<InstalledPrinter> enumeratePrinters() {
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD count = 0;
    EnumPrintersW(flags, nullptr, 2, nullptr, 0, &needed, &count);
    if (needed == 0) return {};
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersW(flags, nullptr, 2, buffer.data(), needed, &needed, &count)) {
        throw SpoolerError(QStringLiteral("Unable to list Windows printers: ") + lastWin32ErrorMessage());
    }
    std::vector<InstalledPrinter> printers;
    const auto* entries = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        if (!entries[i].pPrinterName) continue;
        printers.push_back({QString::fromWCharArray(entries[i].pPrinterName),
                            entries[i].pPortName ? QString::fromWCharArray(entries[i].pPortName) : QString(),
                            (entries[i].Attributes & PRINTER_ATTRIBUTE_DEFAULT) != 0});
    }
    return printers;
}

// The spooler's own spelling of an installed printer's name; names not on its list are refused.
std::wstring installedName(const QString& name) {
    for (const InstalledPrinter& printer : enumeratePrinters()) {
        if (printer.name.compare(name, Qt::CaseInsensitive) == 0) return printer.name.toStdWString();
    }
    throw SpoolerError(QStringLiteral("Unable to open Windows printer: no printer named \"") + name +
                       QStringLiteral("\" is installed."));
}

class PrinterHandle {
public:
    explicit PrinterHandle(std::wstring& name) {
        if (!OpenPrinterW(name.data(), &_handle, nullptr)) {
            throw SpoolerError(QStringLiteral("Unable to open Windows printer: ") + lastWin32ErrorMessage());
        }
    }
    ~PrinterHandle() { ClosePrinter(_handle); }
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;
    HANDLE get() const { return _handle; }

private:
    HANDLE _handle = nullptr;
};
} // namespace

std::vector<InstalledPrinter> WindowsSpooler::listPrinters() {
    return enumeratePrinters();
}

void WindowsSpooler::probePrinter(const QString& name) {
    std::wstring printer = installedName(name);
    PrinterHandle handle(printer);
}

void WindowsSpooler::sendRawJob(const QString& name, const QByteArray& bytes) {
    std::wstring printer = installedName(name);
    PrinterHandle handle(printer);
    DOC_INFO_1W document{};
    document.pDocName = const_cast<LPWSTR>(documentName);
    document.pOutputFile = nullptr;
    document.pDatatype = const_cast<LPWSTR>(L"RAW");
    const DWORD jobId = StartDocPrinterW(handle.get(), 1, reinterpret_cast<LPBYTE>(&document));
    if (jobId == 0)
        throw SpoolerError(QStringLiteral("Unable to start Windows print job: ") + lastWin32ErrorMessage());
    if (!StartPagePrinter(handle.get())) {
        const QString failure =
            QStringLiteral("Unable to start Windows printer page: ") + lastWin32ErrorMessage();
        AbortPrinter(handle.get());
        throw SpoolerError(failure);
    }
    DWORD written = 0;
    const auto length = static_cast<DWORD>(bytes.size());
    if (!WritePrinter(handle.get(), const_cast<char*>(bytes.constData()), length, &written) ||
        written != length) {
        // Ending the document would print the part that arrived; the job is deleted instead.
        const QString failure =
            QStringLiteral("Windows printer did not accept the full job: ") + lastWin32ErrorMessage();
        AbortPrinter(handle.get());
        throw SpoolerError(failure);
    }
    EndPagePrinter(handle.get());
    EndDocPrinter(handle.get());
}

std::unique_ptr<RawPrinterSpooler> createSystemSpooler() {
    return std::make_unique<WindowsSpooler>();
}

#endif

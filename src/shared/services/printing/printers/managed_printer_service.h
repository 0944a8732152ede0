#pragma once

#include "shared/services/printing/printers/printer_service.h"

#include <set>

namespace tpos {

// The printer service the running program uses: a printer removed on this device stays hidden
// here, by its id and by where it is reached, even while the register context still lists it,
// until a printer with that id or address is saved on this device again. Its address hides only
// the register's printers there: deleting a printer added here, or removing a register printer,
// never takes a printer set up on this device with it; discovery skips every hidden address.
class ManagedPrinterService : public PrinterService {
public:
    using PrinterService::PrinterService;

    QCoro::Task<std::vector<PosPrinter>> availablePrinters(Json printers) override;
    QCoro::Task<PosPrinter> saveLocalPrinter(PrinterSetup setup) override;
    QCoro::Task<PosPrinter> updatePrinterSettings(PosPrinter printer, PrinterSetup setup) override;
    QCoro::Task<> deleteLocalPrinter(QString id) override;

    // Needs the set-up permission, as deleteLocalPrinter does.
    QCoro::Task<> removePrinterFromDevice(PosPrinter printer);
    // Whether a discovered printer at that address is hidden on this device.
    QCoro::Task<bool> isPrinterHidden(QString connectionUri, QString printerType);

private:
    struct HiddenKeys {
        std::set<QString> ids;
        std::set<QString> identities;         // every hidden address (discovery)
        std::set<QString> registerIdentities; // addresses of removed printers not added on this device
    };
    QCoro::Task<HiddenKeys> hiddenKeys();
    // `source` is the removed printer's own "source" setting, kept with the record.
    QCoro::Task<> hide(QString id, QString identity, QString name, Json source);
    QCoro::Task<> unhide(PosPrinter printer);
};

extern const Provider<ManagedPrinterService> managedPrinterServiceProvider;

} // namespace tpos

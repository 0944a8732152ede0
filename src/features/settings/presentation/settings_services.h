#pragma once

#include <memory>

namespace tpos {

class AuthRepository;
class AuthSession;
class EmployeeSessionController;
class LocaleNotifier;
class ManagedPrinterService;
class PosBootstrapController;
class PosInvoiceLocalRepository;
class PrintQueueWorker;
class PrintRun;
class PrinterAutoDiscoveryService;
class PrinterDiscoveryService;
class SyncService;

// What the settings and printer screens call.
struct SettingsServices {
    std::shared_ptr<LocaleNotifier> locale;
    std::shared_ptr<SyncService> sync;
    std::shared_ptr<PosBootstrapController> context;
    std::shared_ptr<EmployeeSessionController> activeEmployee;
    std::shared_ptr<AuthRepository> auth;
    std::shared_ptr<AuthSession> session;
    std::shared_ptr<ManagedPrinterService> printers;
    std::shared_ptr<PrintQueueWorker> worker;
    std::shared_ptr<PrintRun> run;
    std::shared_ptr<PrinterDiscoveryService> discovery;
    std::shared_ptr<PrinterAutoDiscoveryService> autoDiscovery; // may be null
    std::shared_ptr<PosInvoiceLocalRepository> invoices;        // the receipt preview's newest invoice
};

} // namespace tpos

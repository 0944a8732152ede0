#pragma once

#include "shared/services/printing/discovery/printer_discovery_service.h"
#include "shared/services/printing/printers/pos_printer.h"
#include "shared/services/printing/runs/local_print_job.h"

#include <qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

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
class SyncService;
namespace PrinterFormat {
struct PrinterDraft;
}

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

// The settings screen. With its general sections ("/settings"): the language, a full
// synchronisation, the sign-out and a full catalogue reload. With its printer sections (the body of
// "/settings/printers"): printer set-up (a network printer found by itself waiting for a person's
// word, discovery, the saved printers with their test print, default and delete) and the print
// queue. Every result is reported in the bottom message bar.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(SettingsServices services, bool showGeneral, bool showPrinters, bool showBack,
                 QWidget* parent = nullptr);
    // Puts `footer` under the scrolling column, beside nothing it could cover (the page takes it).
    void setFooter(QWidget* footer);

    // The operations behind the page's controls.
    QCoro::Task<> fullSync();
    QCoro::Task<> refreshCatalog();
    QCoro::Task<> signOut();
    QCoro::Task<> scan();
    // The print queue's page `page` (from 0; none: the page shown now), newest jobs first.
    QCoro::Task<> reloadJobs(std::optional<int> page = std::nullopt);
    QCoro::Task<> reloadPrinters();
    QCoro::Task<> setDefaultPrinter(PosPrinter printer, QString role);
    QCoro::Task<> deletePrinter(PosPrinter printer);
    QCoro::Task<> testPrinter(PosPrinter printer);
    QCoro::Task<> retryJob(LocalPrintJob job);
    QCoro::Task<> cancelJob(LocalPrintJob job);
    // The printer dialog for a new printer, a discovered one or a saved one, then the saving.
    QCoro::Task<> addPrinter(std::optional<DiscoveredPrinter> discovered, std::optional<PosPrinter> existing);
    QCoro::Task<> confirmNetworkPrinter(bool useIt);

    bool isSyncing() const { return _syncing; }
    bool isRefreshingCatalog() const { return _refreshingCatalog; }
    bool isScanning() const { return _scanning; }
    const std::vector<DiscoveredPrinter>& discoveredPrinters() const { return _discovered; }
    const std::optional<std::vector<PosPrinter>>& printers() const { return _printers; }
    // The print queue's page on screen (none while it loads), its number (from 0) and how many jobs
    // are stored.
    const std::optional<std::vector<LocalPrintJob>>& jobs() const { return _jobs; }
    int jobPage() const { return _jobPage; }
    qsizetype storedJobCount() const { return _jobTotal; }
    // At least this wide, the catalogue panel puts its button beside the text.
    static constexpr int catalogRowWidth = 620;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void start(const QString& what, std::function<QCoro::Task<>()> operation);
    QWidget* buildGeneral();
    QWidget* buildCatalog();
    QWidget* buildHeader();
    QWidget* buildNetworkCandidate();
    QWidget* buildDiscovery();
    QWidget* buildConfigured();
    // The ids of the default receipt and kitchen printers among the listed ones.
    struct PrinterRoles {
        std::optional<QString> receipts;
        std::optional<QString> kitchen;
    };
    QWidget* buildPrinterCard(const PosPrinter& printer, const PrinterRoles& roles, QWidget* parent);
    QWidget* buildQueue();
    Json contextPrinters() const;
    void relayoutCatalog();

    SettingsServices _s;
    bool _showGeneral;
    bool _showPrinters;
    bool _showBack;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _column = nullptr;
    QWidget* _catalogPanel = nullptr;

    std::optional<std::vector<LocalPrintJob>> _jobs; // none while loading
    int _jobPage = 0;
    qsizetype _jobTotal = 0;
    bool _printersStarted = false;
    bool _printersLoading = false;
    std::optional<std::vector<PosPrinter>> _printers;
    std::optional<QString> _printersError;
    bool _hasLocalPrinters = false;
    std::vector<DiscoveredPrinter> _discovered;
    bool _scanning = false;
    bool _refreshingCatalog = false;
    bool _syncing = false;
    double _scanProgress = 0;
    std::optional<QString> _scanError;
    bool _rebuildQueued = false;
};

} // namespace tpos

#pragma once

#include "features/settings/presentation/settings_parts.h"
#include "features/settings/presentation/settings_services.h"
#include "shared/services/printing/discovery/printer_discovery_service.h"
#include "shared/services/printing/printers/pos_printer.h"
#include "shared/services/printing/runs/local_print_job.h"

#include <qcorotask.h>

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace tpos {

class SettingsTexts;

// The printer set-up, the body of "/settings/printers": a network printer found by itself waiting
// for a person's word, discovery, the saved printers with their test print, default and delete, and
// the print queue a page at a time. Every result is reported in a toast.
class PrinterSettingsPage : public QWidget {
    Q_OBJECT
public:
    PrinterSettingsPage(SettingsServices services, bool showBack, QWidget* parent = nullptr);
    // Puts `footer` under the scrolling column, beside nothing it could cover (the page takes it).
    void setFooter(QWidget* footer);

    // The operations behind the page's controls.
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

    bool isScanning() const { return _scanning; }
    const std::vector<DiscoveredPrinter>& discoveredPrinters() const { return _discovered; }
    const std::optional<std::vector<PosPrinter>>& printers() const { return _printers; }
    // The print queue's page on screen (none while it loads), its number (from 0) and how many jobs
    // are stored.
    const std::optional<std::vector<LocalPrintJob>>& jobs() const { return _jobs; }
    int jobPage() const { return _jobPage; }
    qsizetype storedJobCount() const { return _jobTotal; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void start(const QString& what, std::function<QCoro::Task<>()> operation);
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
    QStringList printerBadges(const SettingsTexts& texts, const PosPrinter& printer,
                              const PrinterRoles& roles) const;
    static void addPrinterBadgeRows(const QStringList& badges, QWidget* card, QVBoxLayout* layout);
    QToolButton* defaultPrinterButton(const PosPrinter& printer, const QString& objectName,
                                      const QString& tooltip, AppGlyph on, AppGlyph off, bool isDefault,
                                      const QString& role, QWidget* card);
    QWidget* buildQueue();
    Json contextPrinters() const;

    SettingsServices _s;
    SettingsParts::ScrollingPage _frame;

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
    double _scanProgress = 0;
    std::optional<QString> _scanError;
    bool _rebuildQueued = false; // a rebuild waits for the next turn (the scan's progress)
};

} // namespace tpos

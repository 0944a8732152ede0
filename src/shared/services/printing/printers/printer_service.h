#pragma once

#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "core/utils/provider_container.h"
#include "core/utils/uuid.h"
#include "features/invoices/models/owed_kitchen_lines.h"
#include "features/staff/application/employee_permission_check.h"
#include "shared/services/printing/documents/printable_invoice.h"
#include "shared/services/printing/documents/receipt_settings.h"
#include "shared/services/printing/printers/pos_printer.h"
#include "shared/services/printing/runs/local_print_job.h"

#include <qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tpos {

class OfflineStore;
class SerialChain;
struct PosInvoice;

// A printer set up, or changed, on this device by the printer settings page.
struct PrinterSetup {
    QString name;
    std::optional<QString> printerType;
    QString connectionUri;
    QString usage; // "customer", "kitchen" or "both"
    QString language;
    QString paperSize;
    double paperWidthMm = 80.0;
    QString source = QStringLiteral("local"); // used when adding only
    QStringList categoryIds;
    double fontScale = 1.5;
};

// One kitchen dispatch: the lines to send (their toJson maps; by default the invoice's lines), an
// id that makes a repeated dispatch return its first tickets, and whether it adds to an order the
// kitchen already has.
struct KitchenDispatch {
    std::optional<Json> lines;
    std::optional<QString> dispatchId;
    bool addition = false;
    std::optional<Json> receiptSettings;
};

// The jobs of a paid sale as the producers stored them (or found them stored): its receipt and the
// kitchen tickets asked for with it, or why those could not be stored after the receipt was.
struct SalePrintJobs {
    LocalPrintJob receipt;
    std::vector<LocalPrintJob> kitchen;
    std::exception_ptr kitchenFailure;
};

// A sale's paper as it is stored, whatever printer each job was queued for: its receipt (one queued
// on a printer, else a reprint by hand that stands for it, else the one queued without a printer;
// none when there is none) and its kitchen tickets.
struct StoredSaleJobs {
    std::optional<LocalPrintJob> receipt;
    std::vector<LocalPrintJob> kitchen;
};

// The printer registry and the print queue's producers. Every document is first stored as a
// pending job in "print_jobs", with printer, merged settings and document frozen in its payload;
// the print run prints the jobs later, on the printer as it is set up then (its address and paper;
// the frozen one when this device no longer has it). The printers argument of the producers is the register
// context's list of raw printer records (a list of PosPrinter::toJson maps works the same).
class PrinterService : public std::enable_shared_from_this<PrinterService> {
public:
    // Prints the pending automatic jobs and the `asked` ones, and returns how many it completed;
    // attached by the print run.
    using PrintRunner = std::function<QCoro::Task<int>(QStringList asked)>;

    explicit PrinterService(std::shared_ptr<OfflineStore> store, UuidGenerator uuid = uuidV4,
                            std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());
    virtual ~PrinterService() = default;
    PrinterService(const PrinterService&) = delete;
    PrinterService& operator=(const PrinterService&) = delete;

    // Registry.
    static std::vector<PosPrinter> printersFromBootstrap(const Json& printers);
    QCoro::Task<std::vector<PosPrinter>> localPrinters();
    // Register printers overlaid by this device's printers: a local printer with a register
    // printer's id takes its place, the others follow.
    virtual QCoro::Task<std::vector<PosPrinter>> availablePrinters(Json printers);
    // The printer with this id among the available printers (`printers` as above); none when it is
    // not among them (removed from this device, or no longer the register's).
    QCoro::Task<std::optional<PosPrinter>> printerNow(Json printers, QString id);
    // The printer for "customer" receipts or "kitchen" tickets among `printers`, or none: the one
    // chosen on this device, else the first flagged, else by usage. Receipts, kitchen tickets and
    // the printers page's stars all follow it.
    static std::optional<PosPrinter> defaultPrinter(const std::vector<PosPrinter>& printers,
                                                    const QString& usage = QStringLiteral("customer"));

    // Setting printers up (adding, changing and removing them, choosing the defaults) is for
    // employees who may change the settings: `setSetUpBy` tells who is at the terminal (the
    // providers and start-up attach the active employee). Until it is set nobody may. A refusal is
    // forbidden, with this code, and changes nothing.
    static inline const QString setupPermissionRequired = QStringLiteral("printer_setup_permission_required");
    void setSetUpBy(ActiveEmployeeSource activeEmployee) { _setUpBy = std::move(activeEmployee); }
    QCoro::Task<> setDefaultPrinter(PosPrinter printer, QString usage);
    // A new printer is the default for each use it has (a kitchen printer only when it is not
    // limited to some categories).
    virtual QCoro::Task<PosPrinter> saveLocalPrinter(PrinterSetup setup);
    // Changes only what the setup changes: the default choices move only with a changed usage.
    virtual QCoro::Task<PosPrinter> updatePrinterSettings(PosPrinter printer, PrinterSetup setup);
    virtual QCoro::Task<> deleteLocalPrinter(QString id);
    // The one printer installed on this machine, taken as the receipt printer by the terminal
    // itself, with nobody asked (automatic discovery); a printer a person adds goes through
    // saveLocalPrinter.
    QCoro::Task<PosPrinter> adoptInstalledPrinter(PrinterSetup setup);
    // The receipt language of `printer` ("ar" or "en", also for the item names), kept on this
    // device as a local override of the printer; the printer as it is now.
    QCoro::Task<PosPrinter> overrideReceiptLanguage(PosPrinter printer, QString language);
    QCoro::Task<ReceiptContext> receiptContext();

    // The language ("ar", "en" or "both") of what `printer` prints for a store whose receipt
    // settings are `storeSettings` (a ReceiptContext's settings), read from the settings a job on it
    // freezes as the layout reads them. A receipt takes the printer's own language, else the store's.
    static QString receiptLanguage(const PosPrinter& printer, const Json& storeSettings);
    // A kitchen ticket takes the printer's kitchen language, else the store's kitchen language, never
    // a receipt language: `kitchenLanguageSetting` is the value the ticket freezes, which needs no
    // store settings when the printer names a kitchen language itself.
    static QString kitchenLanguage(const PosPrinter& printer, const Json& storeSettings);
    static Json kitchenLanguageSetting(const PosPrinter& printer, const Json& storeSettings);
    static bool namesKitchenLanguage(const PosPrinter& printer);

    // Producers. Receipts, open-order copies and kitchen dispatches have deterministic ids: asking
    // again returns the job already stored, whatever its status, and stores nothing.
    // A sale's receipt, and its kitchen tickets when the receipt settings ask for them: what the
    // kitchen is owed (all of the sale, or an order the kitchen had before: the lines it has not had,
    // as an addition); fails when the receipt cannot be stored.
    virtual QCoro::Task<SalePrintJobs> enqueueSale(Json printers, PrintableInvoice invoice,
                                                   OwedKitchenLines kitchen = OwedKitchenLines::allOwed());
    // The sale's paper as it is stored now.
    QCoro::Task<StoredSaleJobs> saleJobs(QString invoiceUuid);
    // The same, answering with the receipt; fails when the kitchen tickets could not be stored too.
    QCoro::Task<LocalPrintJob> enqueueReceipt(Json printers, PrintableInvoice invoice,
                                              OwedKitchenLines kitchen = OwedKitchenLines::allOwed());
    QCoro::Task<LocalPrintJob> enqueueReceipt(Json printers, const PosInvoice& invoice,
                                              OwedKitchenLines kitchen = OwedKitchenLines::allOwed());
    // `printers` are usable printers already (availablePrinters). A dispatch asked for again finds
    // its tickets on whatever kitchen printer each was queued for: a line is not sent again to a
    // printer that took the place of the one that had it.
    QCoro::Task<std::vector<LocalPrintJob>> enqueueKitchenTickets(PrintableInvoice invoice,
                                                                  std::vector<PosPrinter> printers,
                                                                  KitchenDispatch dispatch = {});
    // Whether `job` is a kitchen ticket sent before its order was paid (print and hold, by its own
    // dispatch id), rather than with a sale: the order's next print and hold offers such a ticket
    // again when it may have printed only in part; a paid sale's is printed again from the queue.
    static bool isOpenOrderTicket(const LocalPrintJob& job);
    QCoro::Task<LocalPrintJob> enqueueOpenOrderReceipt(Json printers, PrintableInvoice invoice);
    // A reprint of a sale whose receipt has not printed yet (it waits, or failed before a byte left)
    // is that receipt: the job returned is the receipt's own, pending, and no copy is made (one
    // queued for another printer, the customer printer changed since, is taken back and the receipt
    // queued for this one); the caller prints it by asking for it. Otherwise a new reprint job,
    // marked as a copy.
    QCoro::Task<LocalPrintJob> enqueueReprint(Json printers, PrintableInvoice invoice);
    QCoro::Task<LocalPrintJob> enqueueShiftReport(Json printers, Json report, QString shiftId);
    QCoro::Task<LocalPrintJob> enqueueTest(PosPrinter printer);
    // Every stored job with an id, newest first.
    QCoro::Task<std::vector<LocalPrintJob>> jobs();
    // At most `count` stored jobs, newest first, skipping the first `from`: only these are read.
    QCoro::Task<std::vector<LocalPrintJob>> jobsNewestFirst(std::size_t from, std::size_t count);
    // How many jobs are stored.
    QCoro::Task<qsizetype> jobCount();
    // One stored job as it is now, or none.
    QCoro::Task<std::optional<LocalPrintJob>> job(QString id);

    // Print runs.
    void setPrintRunner(PrintRunner runner);
    // A run of the automatic jobs and of the `asked` ones (receipts printed by hand print only
    // when asked for). Until a print run is attached nothing prints and the count is 0.
    QCoro::Task<int> printPendingJobs(QStringList asked = {});
    // Starts such a run on the next turn of the event loop; its result and errors never reach the
    // caller. The service must be owned by a shared pointer (as providers own it).
    virtual void printPendingJobsInBackground(QStringList asked = {});

protected:
    struct OverlaidPrinters {
        std::vector<PosPrinter> printers;
        std::set<QString> localIds; // the printers stored on this device
    };
    QCoro::Task<OverlaidPrinters> overlaidPrinters(Json printers);
    OfflineStore& store() const { return *_store; }
    UtcTime now() const { return _clock->now(); }
    QString newUuid() const { return _uuid(); }
    QCoro::Task<> writeLocalPrinter(PosPrinter printer);
    void requireSetupPermission() const;

private:
    QCoro::Task<PosPrinter> addLocalPrinter(PrinterSetup setup);
    QCoro::Task<> writeDefaultPrinter(PosPrinter printer, QString usage);

    enum class Write { plain, ifAbsent };
    QCoro::Task<LocalPrintJob> storeJob(LocalPrintJob job, Write write);
    LocalPrintJob newJob(QString id, QString type, std::optional<QString> reference,
                         const std::optional<PosPrinter>& printer, Json payload, int copies) const;
    // The customer printer and its merged settings, for the receipt kinds.
    struct CustomerPrint {
        std::optional<PosPrinter> printer;
        std::vector<PosPrinter> available;
        ReceiptContext context;
        Json settings;
    };
    QCoro::Task<CustomerPrint> customerPrint(Json printers);
    // The sale's receipt as StoredSaleJobs reads it.
    QCoro::Task<std::optional<LocalPrintJob>> storedSaleReceipt(QString invoiceUuid);
    // A receipt queued without a printer ("unassigned").
    static bool withoutPrinter(const LocalPrintJob& receipt);
    // The sale's receipt job on this printer while it has not printed: pending, or failed for
    // certain (then put back to pending); none otherwise.
    QCoro::Task<std::optional<LocalPrintJob>> unprintedReceipt(QString invoiceUuid, QString printerId);
    // With no receipt of the sale on this printer: the sale's receipt queued for another printer
    // (StoredSaleJobs's) is cancelled while it has not printed (pending, or failed for certain), so
    // nothing prints it later; whether it was.
    QCoro::Task<bool> tookBackReceiptQueuedElsewhere(QString invoiceUuid, QString printerId);

    // "Put if absent" reads, then writes: writes of every service in the process wait their turn
    // here, so two producers of one document cannot both store it.
    static SerialChain& jobWriteChain();

    std::shared_ptr<OfflineStore> _store;
    UuidGenerator _uuid;
    std::shared_ptr<const Clock> _clock;
    PrintRunner _printRunner;
    ActiveEmployeeSource _setUpBy;
};

// Makes the service's print runs those of the container's print run (printRunProvider, read on
// the first print). The container must outlive the service, as the root container does.
void attachPrintRun(PrinterService& service, ProviderContainer& container);

extern const Provider<PrinterService> printerServiceProvider;

} // namespace tpos

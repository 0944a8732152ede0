#pragma once

#include "core/utils/clock.h"
#include "core/utils/provider_container.h"
#include "core/utils/uuid.h"
#include "features/invoices/models/paper_state.h"
#include "shared/services/printing/printers/pos_printer.h"
#include "shared/services/printing/rendering/receipt_logo_loader.h"
#include "shared/services/printing/rendering/thermal_receipt_rasterizer.h"
#include "shared/services/printing/runs/local_print_job.h"
#include "shared/services/printing/runs/print_failure.h"
#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/runs/print_run_events.h"
#include "shared/services/printing/transport/tcp_printer_transport.h"

#include <qcorotask.h>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

class OfflineStore;
class RawPrinterChannel;
class SerialChain;
struct PrinterConnectionUri;

// The printer with this id as it is set up now; none when this device no longer has it.
using PrinterNow = std::function<QCoro::Task<std::optional<PosPrinter>>(QString printerId)>;

// The points a job passes on its way to its printer, in this order: taken by a run, drawn,
// connected to its printer (a network printer), stored as printing and synced to disk (its claim;
// nothing of it handed to the system yet), its first byte taken by the system (or the job handed to
// the host's channel), its last byte taken by the printer.
enum class PrintStage { taken, drawn, connected, claimed, firstByteOut, lastByteTaken };

// Time and size limits of a print run's waits, and where it finds a printer as it is now.
struct PrintRunOptions {
    TcpPrinterTransport::Timeouts tcp;
    std::chrono::milliseconds channelTimeout{20000};
    LogoDownloadLimits logo;
    ReceiptLogoLoader::Fetch logoFetch = downloadLogo;
    // Where a job's printer is set up now. Without it a job prints on the printer, and the paper,
    // it was made for.
    PrinterNow printerNow;
    // Where a TCP send connects; without it, to the job's printer (tests put their own in place).
    TcpPrinterTransport::Connector tcpConnector;
    // Told as a job passes each stage, with the job as the run holds it (tests stop the program
    // there); the program sets none.
    std::function<void(PrintStage, const LocalPrintJob&)> passing;
};

// Prints the jobs of "print_jobs": takes the pending ones oldest first, renders each once with the
// thermal rasteriser, sends it once per copy (raw TCP, or the host's channel for printers installed
// in Windows) and records it completed or failed.
//
// A job is stored as printing (its claim) only once a byte of it may leave: after its picture is
// drawn and its printer's connection is open, synced to disk before the first byte is written to
// the connection or handed to the host's channel. A stop before that leaves the job as it was
// queued, not sent: it prints by itself once, and nothing tells it as cut off. A stop after it leaves
// a job that may have printed: the next start fails it as cut off and tells it.
//
// A job goes to its printer as that printer is set up now (`PrintRunOptions::printerNow`): its
// address and its paper, so a printer a manager gave a new address (a new lease from the router)
// gets the jobs that waited for it; a job whose printer this device no longer has goes where it was
// made for. It keeps its document and language.
//
// Each printer has its own lane (a chain keyed by the connection identity of the printer as it is
// now, a network printer's host read as the transport reads it; one for the whole process): a run's
// part on a printer holds the lane from its first job to its last, so a printer prints one job at a
// time, and a printer that stalls holds up its own jobs only. Every change of a stored job after it
// was made is a step in that job's own turn, which reads the job as it is stored, judges it and
// writes it: claiming, sending and recording it, failing it as left by a stop, putting it back,
// cancelling it. So two runs never send the same job, and nothing writes over the outcome a run is
// about to write; a cancel or a retry waits for that job's send, never for the rest of a run.
//
// A failed attempt is stored as its code (PrintFailure). One after the printer took the first byte
// of a job is uncertain: the printer may have printed it, so only a cashier's confirmed retry prints
// it again. One before that (no printer, a bad address, a refused or unanswered connection, a
// printer that took none of it, no host program for an installed printer) is certain: nothing
// printed, and the queue worker puts it back by itself. A job is drawn for the paper of its printer
// as that printer is set up when it prints (a printer changed to narrower paper meanwhile gets a
// narrower picture, never one cut at its edge).
// Must be owned by a shared pointer (a run keeps its print run alive).
class PrintRun : public std::enable_shared_from_this<PrintRun> {
public:
    static constexpr std::chrono::seconds defaultStaleAfter{120};
    static inline const QString staleError = QString::fromLatin1(PrintFailure::cutOff);
    static inline const QString confirmationRequired = QStringLiteral("print_retry_confirmation_required");
    // Completed and cancelled jobs are kept this long after they finished (the print-queue page and
    // a repeated request for the same receipt still find them), then removed.
    static constexpr std::chrono::hours finishedRetention{24 * 30};

    using Options = PrintRunOptions;

    PrintRun(std::shared_ptr<OfflineStore> store, std::shared_ptr<RawPrinterChannel> channel,
             std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>(),
             UuidGenerator uuid = uuidV4, Options options = {});

    // What one run does, as the queue worker asks for it.
    struct DueRun {
        // Receipts printed by hand that a person asked for by id (see printPendingJobs).
        QStringList asked;
        // Puts the automatic jobs whose failure is certain back to pending first, so they print too.
        bool retryCertainFailures = false;
        // Told once the run has read what is due and handed it to the printers' lanes.
        std::function<void()> placed;
    };
    // One run: on each printer's lane, the jobs of that printer a stopped run left printing for
    // `defaultStaleAfter` or longer are failed as unknown, then its due jobs are printed, oldest
    // first; the printers side by side. The number of jobs it completed, or its first error. It
    // answers once every printer's part has ended or, when jobs are asked for, once the part of each
    // printer of an asked job has (the others print on by themselves); an asked job another run is
    // sending is waited for until that run has written its outcome.
    QCoro::Task<int> printDueJobs(DueRun run);
    // A run that prints the pending automatic jobs and, of the others (receipts printed by hand), only
    // those a person asked for by id, so a receipt waiting for its own print never comes out with
    // whatever else someone prints long after the sale.
    QCoro::Task<int> printPendingJobs(QStringList asked = {});
    // Prints this job now, as one asked for, after what its printer is doing; the job as stored at the
    // end (printed, failed, or as another run left it); none when it is not stored.
    QCoro::Task<std::optional<LocalPrintJob>> printJob(QString id);
    // Fails the jobs left printing for `staleAfter` or longer by a run no longer under way (their
    // outcome is unknown); their count.
    QCoro::Task<int> recoverStalePrintingJobs(std::chrono::seconds staleAfter = defaultStaleAfter);
    // Fails, whatever their age, the jobs left printing by a terminal that stopped: every printing
    // job whose claim no run of this process holds. They are announced as left unknown, as the
    // stale ones are, and kept to be told until they were (PrintCutOffNotices); their count. The
    // queue worker does it when it starts.
    QCoro::Task<int> recoverJobsLeftByAStop();
    // Puts failed automatic jobs back to pending (uncertain ones only when asked); their count.
    QCoro::Task<int> retryFailedJobs(bool includeUncertain);
    // What "Print stuck" found: the jobs that went back to the queue (their ids, newest first), and
    // the jobs that may have printed already (uncertain), oldest first, which wait for the cashier's
    // word.
    struct StuckJobs {
        int requeued = 0;
        std::vector<QString> requeuedIds;
        std::vector<LocalPrintJob> uncertain;
    };
    // "Print stuck": fails the jobs left printing by a run that is no longer under way (a run of
    // this process still sending keeps its job), puts the failed automatic jobs whose outcome is
    // known back to pending and names the uncertain ones, which stay failed until the cashier has
    // checked the paper (requeueConfirmed), so nothing prints twice unasked.
    QCoro::Task<StuckJobs> requeueStuckJobs();
    // Puts these failed jobs back to pending after the cashier confirmed that they may print again;
    // how many were still failed.
    QCoro::Task<int> requeueConfirmed(std::vector<QString> ids);
    // Puts one failed job back to pending; an uncertain one needs the cashier's confirmation.
    QCoro::Task<> retryJob(QString id, bool confirmed);
    QCoro::Task<> cancelJob(QString id);
    // The jobs made for this invoice or order that have not printed yet (waiting, printing or
    // failed), oldest first.
    QCoro::Task<std::vector<LocalPrintJob>> unprintedJobsOf(QString invoiceReference);
    // The stored job with this id, if any.
    QCoro::Task<std::optional<LocalPrintJob>> job(QString id);
    // Removes the completed and cancelled jobs that finished `retention` ago or earlier; their count.
    QCoro::Task<int> removeFinishedJobs(std::chrono::hours retention = finishedRetention);

    // Whether automatic printing may print it: receipts follow their frozen "auto_print", except a
    // reprint, which a person asked for.
    static bool isAutomaticJob(const LocalPrintJob& job);
    // Where the job's paper stands, as its record and the runs of this process tell it: a job left
    // printing that no run of this process sends was cut off by a stop and may have printed; one
    // that nothing printed waits for a person when it is not automatic or has no printer.
    static PaperState paperStateOf(const LocalPrintJob& job);

    // Where this run's outcomes are told; lives as long as the run.
    PrintRunEvents* events() const { return _events.get(); }

    // The job as it goes back to the queue: pending, with no error, completion, claim or doubt.
    static LocalPrintJob resetForRetry(LocalPrintJob job);

    // The judgement of one step: the job as it is to be written, or none to leave it as it is.
    using JobChange = std::function<std::optional<LocalPrintJob>(LocalPrintJob stored)>;
    // One change of a stored job made outside a run (a reprint taking back the receipt that never
    // printed): the job read as stored, judged and written, in the job's own turn. The job as
    // written; none when it was left as it is or is not stored.
    static QCoro::Task<std::optional<LocalPrintJob>> changeInItsTurn(std::shared_ptr<PrintJobStore> jobs,
                                                                     QString id, JobChange change);

private:
    // What a run found due on one printer's lane.
    struct LanePlan {
        std::vector<LocalPrintJob> left;    // printing, left by a run no longer under way
        std::vector<LocalPrintJob> failed;  // certain failures to put back first
        std::vector<LocalPrintJob> pending; // to print
        bool asked = false;                 // holds a job a person asked for
    };
    // The printer a job goes to: its printer as set up now, when this device has it (`setUpNow`),
    // else the one frozen into the job; none for a job made without a printer.
    struct JobPrinter {
        PosPrinter printer;
        bool setUpNow = false;
    };
    // The printers a run looked up, by id: each is looked up once per run.
    using PrintersSeen = std::map<QString, std::optional<PosPrinter>>;
    QCoro::Task<std::optional<JobPrinter>> printerOf(const LocalPrintJob& job, PrintersSeen* seen);
    static std::optional<JobPrinter> frozenPrinterOf(const LocalPrintJob& job);
    // The lane of the printer a job goes to; every job without a printer shares one.
    static QString laneOf(const std::optional<JobPrinter>& printer);
    QCoro::Task<QString> laneNow(const LocalPrintJob& job, PrintersSeen* seen);
    // Held by a run's part on the lane's printer, and by a job printed now, from start to end.
    static SerialChain& laneChain(const QString& lane);
    // Claim tokens of the jobs runs of this process are sending now.
    static QSet<QString>& claimsUnderWay();
    // A printing job no run of this process is sending: its run ended with the process that made it.
    static bool abandoned(const LocalPrintJob& job);
    // A printing job no run sends, claimed (else last tried, else made) at or before `cutoff` when one
    // is given.
    static bool leftBehind(const LocalPrintJob& job, std::optional<UtcTime> cutoff);
    static JobChange failingLeft(std::optional<UtcTime> cutoff);
    // Failed automatic jobs that may go back to the queue by themselves (uncertain ones when asked).
    static bool requeueable(const LocalPrintJob& job, bool includeUncertain);
    // Puts a job that is still requeueable back in the queue.
    static JobChange requeueing(bool includeUncertain);

    // Reads the job, judges it and writes what `change` makes of it: one step, on no lane itself.
    QCoro::Task<std::optional<LocalPrintJob>> rewrite(QString id, JobChange change);
    // `rewrite`, and `printOne`, in the job's turn.
    QCoro::Task<std::optional<LocalPrintJob>> rewriteInTurn(QString id, JobChange change);
    QCoro::Task<bool> printOneInTurn(QString lane, QString id, QStringList asked,
                                     std::optional<PrintFailure>* unreached);
    static QCoro::Task<std::optional<LocalPrintJob>> rewriteIn(PrintJobStore& jobs, QString id,
                                                               JobChange change);
    // `rewrite` of each job in its turn, one after another; the jobs written, in the order given.
    // The first error once every job has been judged.
    QCoro::Task<std::vector<LocalPrintJob>> changeEach(std::vector<LocalPrintJob> listed, JobChange change);
    // Fails the printing jobs left behind (see leftBehind); they are announced as left unknown when
    // `announce` is set.
    QCoro::Task<std::vector<LocalPrintJob>> failLeftPrinting(std::optional<UtcTime> cutoff, bool announce);
    // failLeftPrinting of jobs already read.
    QCoro::Task<std::vector<LocalPrintJob>> failLeft(std::vector<LocalPrintJob> left,
                                                     std::optional<UtcTime> cutoff, bool announce);
    // retryFailedJobs, giving the ids of the jobs put back, newest first.
    QCoro::Task<std::vector<QString>> requeueFailed(bool includeUncertain);
    // One run's part on one printer's lane.
    QCoro::Task<int> printLane(QString lane, LanePlan plan, QStringList asked, UtcTime cutoff);
    // Claims the job if it is still pending and due and its printer's lane is still `lane`, sends it
    // and writes the outcome; whether it printed. `unreached`: the lane's printer that could not be
    // reached in this run, with why.
    QCoro::Task<bool> printOne(QString lane, QString id, QStringList asked,
                               std::optional<PrintFailure>* unreached);
    QCoro::Task<std::optional<LocalPrintJob>> storedJob(QString id);
    QCoro::Task<> write(LocalPrintJob job);
    // One attempt at a job: the job as the run holds it, and whether it is stored as printing.
    struct Attempt {
        LocalPrintJob job;
        bool recorded = false;
    };
    // `printerUnknown`: why the printer the job goes to could not be read; the attempt fails with it.
    QCoro::Task<> send(Attempt* attempt, std::optional<JobPrinter> printer,
                       std::exception_ptr printerUnknown);
    // Stores the job as printing (a byte of it may leave from now on) and syncs it to disk, once per
    // attempt; the first byte waits for it.
    QCoro::Task<> recordMayHaveLeft(Attempt* attempt);
    // What a network printer's connection awaits before its first byte: the stages told on the first
    // copy, and the record.
    QCoro::Task<> recordBeforeFirstByte(Attempt* attempt, bool firstCopy);
    // The job rendered for `printer`, and where it goes; throws when it cannot be sent.
    QCoro::Task<EscPosDocument> prepare(LocalPrintJob job, std::optional<JobPrinter> printer,
                                        std::optional<PrinterConnectionUri>* uri, QString* uriText);
    QCoro::Task<> transmit(PrinterConnectionUri uri, QString uriText, QByteArray bytes, Attempt* attempt);
    QCoro::Task<> sendThroughChannel(QString uriText, QByteArray bytes, Attempt* attempt);
    // Tells the options' `passing`, when there is one.
    void passed(PrintStage stage, const LocalPrintJob& job) const;

    std::shared_ptr<OfflineStore> _store;
    std::shared_ptr<RawPrinterChannel> _channel;
    std::shared_ptr<const Clock> _clock;
    PrintJobStore _jobs;
    UuidGenerator _uuid;
    Options _options;
    ThermalReceiptRasterizer _rasterizer;
    TcpPrinterTransport _tcp;
    ReceiptLogoLoader _logos;
    std::unique_ptr<PrintRunEvents> _events = std::make_unique<PrintRunEvents>();
};

extern const Provider<PrintRun> printRunProvider;

} // namespace tpos

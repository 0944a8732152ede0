#include "shared/services/printing/runs/print_run.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/offline/offline_store.h"
#include "core/utils/detached_task.h"
#include "core/utils/serial_chain.h"
#include "core/utils/wake_signal.h"
#include "features/register/application/pos_bootstrap_controller.h"
#include "shared/services/printing/documents/printer_paper.h"
#include "shared/services/printing/documents/receipt_settings.h"
#include "shared/services/printing/documents/receipt_values.h"
#include "shared/services/printing/printers/pos_printer.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/runs/print_cut_off_notices.h"
#include "shared/services/printing/transport/printer_connection_uri.h"
#include "shared/services/printing/transport/raw_printer_channel.h"

#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <map>
#include <qcorosignal.h>
#include <tuple>

namespace tpos {
namespace {

using namespace ReceiptValues;

// A failure of the print path, with the code it is stored as.
AppException failure(const char* text, const char* code) {
    return AppException(QString::fromUtf8(text), AppExceptionType::validation, std::nullopt, std::nullopt,
                        PrintFailure{QString::fromLatin1(code)}.details());
}

QString exceptionText(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppException*>(&error)) return app->message();
    return QString::fromUtf8(error.what());
}

// A failure before any byte of the job left: certain, so the worker may print the job again.
bool nothingSent(const std::exception& error) {
    const auto* app = dynamic_cast<const AppException*>(&error);
    return app && app->code() == TcpPrinterTransport::notSentCode();
}

// A printer that took part of the job and then stopped reading (out of paper, cover open).
bool printerStopped(const std::exception& error) {
    const auto* app = dynamic_cast<const AppException*>(&error);
    return app && app->code() == TcpPrinterTransport::stoppedTakingCode();
}

// The same failure, known to have been sent in part (uncertain): TcpPrinterTransport::asNotSent
// makes one known to have sent nothing (certain).
AppException asSentInPart(const std::exception& error) {
    return AppException(exceptionText(error), AppExceptionType::offline, std::nullopt, std::nullopt,
                        PrintFailure::of(error).details());
}

// The lanes of the process, one per printer (its connection identity), made when first used: a run's
// part on a printer holds its lane from its first job to its last, so the printer gets one job at a
// time.
std::map<QString, std::unique_ptr<SerialChain>>& printLanes() {
    static std::map<QString, std::unique_ptr<SerialChain>> lanes;
    return lanes;
}

// The turns of each job with a step under way or waiting: every change of a job's record (a claim,
// send and outcome; a cancel, a retry, a failure as left by a stop) waits for the one before it, so
// none is made on a record another is about to write. Keyed by the job, not by its printer: a job
// whose printer got another address meanwhile is still the one job.
std::map<QString, std::unique_ptr<SerialChain>>& jobTurns() {
    static std::map<QString, std::unique_ptr<SerialChain>> turns;
    return turns;
}

// `step` in the job's turn; the turn is forgotten once nothing holds or waits for it.
template <typename T> QCoro::Task<T> inJobsTurn(QString id, std::function<QCoro::Task<T>()> step) {
    std::unique_ptr<SerialChain>& made = jobTurns()[id];
    if (!made) made = std::make_unique<SerialChain>();
    SerialChain* turn = made.get();
    std::optional<T> value;
    std::exception_ptr failed;
    {
        QCoro::Task<T> running = turn->run(std::move(step));
        try {
            value.emplace(co_await std::move(running));
        } catch (...) {
            failed = std::current_exception();
        }
    }
    const auto kept = jobTurns().find(id);
    if (kept != jobTurns().end() && kept->second.get() == turn && !turn->isBusy() && turn->waiting() == 0)
        jobTurns().erase(kept);
    if (failed) std::rethrow_exception(failed);
    co_return std::move(*value);
}

// What the lanes of one run gave, gathered as each lane ends.
struct LanesOutcome {
    int completed = 0;
    std::exception_ptr error;
};

QCoro::Task<> gatherCompleted(QCoro::Task<int> lane, std::shared_ptr<LanesOutcome> outcome) {
    try {
        outcome->completed += co_await std::move(lane);
    } catch (...) {
        if (!outcome->error) outcome->error = std::current_exception();
    }
}

// The outcome of a channel call that may outlive the wait for it.
struct ChannelCallState {
    bool done = false;
    std::exception_ptr error;
    WakeSignal wake;
};

} // namespace

PrintRun::PrintRun(std::shared_ptr<OfflineStore> store, std::shared_ptr<RawPrinterChannel> channel,
                   std::shared_ptr<const Clock> clock, UuidGenerator uuid, Options options)
    : _store(std::move(store)), _channel(std::move(channel)), _clock(std::move(clock)), _jobs(_store, _clock),
      _uuid(std::move(uuid)), _options(options), _rasterizer(), _tcp(options.tcp, options.tcpConnector),
      _logos(_store, _clock, options.logo, options.logoFetch) {}

std::optional<PrintRun::JobPrinter> PrintRun::frozenPrinterOf(const LocalPrintJob& job) {
    const Json& frozen = member(job.payload, "printer");
    if (!frozen.is_object()) return std::nullopt;
    return JobPrinter{PosPrinter::fromJson(frozen), false};
}

QCoro::Task<std::optional<PrintRun::JobPrinter>> PrintRun::printerOf(const LocalPrintJob& job,
                                                                     PrintersSeen* seen) {
    std::optional<JobPrinter> printer = frozenPrinterOf(job);
    if (!printer) co_return std::nullopt;
    const QString id = printer->printer.id();
    if (!_options.printerNow || id.isEmpty()) co_return printer;
    std::optional<PosPrinter> now;
    if (seen && seen->contains(id)) {
        now = seen->at(id);
    } else {
        auto lookingUp = _options.printerNow(id);
        now = co_await std::move(lookingUp);
        if (seen) (*seen)[id] = now;
    }
    // A printer this device no longer has: the job goes where it was made for.
    if (now) printer = JobPrinter{std::move(*now), true};
    co_return printer;
}

QString PrintRun::laneOf(const std::optional<JobPrinter>& printer) {
    if (!printer) return {};
    // A printer is one lane however its address is written ("192.168.001.020", "[::ffff:...]"), so
    // its jobs never go to it two at a time.
    return printerConnectionIdentity(printer->printer.connectionUri().value_or(QString()), QString());
}

QCoro::Task<QString> PrintRun::laneNow(const LocalPrintJob& job, PrintersSeen* seen) {
    std::optional<JobPrinter> printer;
    try {
        auto finding = printerOf(job, seen);
        printer = co_await std::move(finding);
    } catch (const std::exception& error) {
        // The printers could not be read (a store failure): the job is placed by the printer it was
        // made for, and its own attempt finds the failure again and records it.
        AppLogger::event(QStringLiteral("print_jobs.printer_lookup_failed"),
                         {{"job", job.id}, {"error", exceptionText(error)}});
        printer = frozenPrinterOf(job);
    }
    co_return laneOf(printer);
}

SerialChain& PrintRun::laneChain(const QString& lane) {
    std::unique_ptr<SerialChain>& made = printLanes()[lane];
    if (!made) made = std::make_unique<SerialChain>();
    return *made;
}

QSet<QString>& PrintRun::claimsUnderWay() {
    static QSet<QString> claims;
    return claims;
}

bool PrintRun::isAutomaticJob(const LocalPrintJob& job) {
    if (job.type != QLatin1String("receipt")) return true;
    // A reprint is asked for by a person: it prints also where receipts wait for a manual run.
    if (member(job.payload, "reprint") == Json(true)) return true;
    return ReceiptSettings::flag(map(member(job.payload, "receipt_settings")), "auto_print");
}

PaperState PrintRun::paperStateOf(const LocalPrintJob& job) {
    switch (job.status) {
    case LocalPrintJobStatus::completed: return PaperState::printed;
    case LocalPrintJobStatus::cancelled: return PaperState::cancelled;
    case LocalPrintJobStatus::printing:
        return abandoned(job) ? PaperState::mayHavePrinted : PaperState::printing;
    case LocalPrintJobStatus::failed:
        if (job.uncertainResult) return PaperState::mayHavePrinted;
        break;
    case LocalPrintJobStatus::pending: break;
    }
    // Nothing of it printed: does anything print it without a person?
    if (!isAutomaticJob(job) || !member(job.payload, "printer").is_object())
        return PaperState::waitsForSomeone;
    return job.status == LocalPrintJobStatus::pending ? PaperState::printsByItself
                                                      : PaperState::notSentRetrying;
}

QCoro::Task<int> PrintRun::printPendingJobs(QStringList asked) {
    DueRun run;
    run.asked = std::move(asked);
    co_return co_await printDueJobs(std::move(run));
}

QCoro::Task<int> PrintRun::printDueJobs(DueRun run) {
    const UtcTime cutoff = _clock->now().addSeconds(-defaultStaleAfter.count());
    // What is due, read once; each lane reads each job again before it changes it. Only the jobs in
    // these statuses are read: a run costs what is due, not what is stored. Each job goes on the lane
    // of its printer as that printer is set up now (a printer given another address is that
    // address's lane), each printer looked up once.
    PrintersSeen seen;
    std::map<QString, LanePlan> plans;
    for (LocalPrintJob& job : co_await _jobs.withStatus(LocalPrintJobStatus::printing))
        if (leftBehind(job, cutoff)) plans[co_await laneNow(job, &seen)].left.push_back(std::move(job));
    if (run.retryCertainFailures) {
        for (LocalPrintJob& job : co_await _jobs.withStatus(LocalPrintJobStatus::failed))
            if (requeueable(job, false)) plans[co_await laneNow(job, &seen)].failed.push_back(std::move(job));
    }
    QStringList askedElsewhere = run.asked;
    for (LocalPrintJob& job : co_await _jobs.withStatus(LocalPrintJobStatus::pending)) {
        const bool asked = askedElsewhere.removeAll(job.id) > 0;
        if (!asked && !isAutomaticJob(job)) continue;
        LanePlan& plan = plans[co_await laneNow(job, &seen)];
        plan.asked = plan.asked || asked;
        plan.pending.push_back(std::move(job));
    }
    // A job asked for that another run is sending: the answer waits for its turn on that printer's
    // lane, after that run has written the job's outcome.
    for (const QString& id : std::as_const(askedElsewhere))
        if (const std::optional<LocalPrintJob> job = co_await storedJob(id))
            plans[co_await laneNow(*job, &seen)].asked = true;

    std::shared_ptr<PrintRun> self = shared_from_this();
    auto outcome = std::make_shared<LanesOutcome>();
    std::vector<QCoro::Task<>> answered;
    for (auto& planned : plans) {
        const QString lane = planned.first;
        const bool waitedFor = run.asked.isEmpty() || planned.second.asked;
        std::function<QCoro::Task<int>()> step = [self, lane, plan = std::move(planned.second),
                                                  asked = run.asked, cutoff] {
            return self->printLane(lane, plan, asked, cutoff);
        };
        QCoro::Task<int> onLane = laneChain(lane).run(std::move(step));
        if (waitedFor) {
            answered.push_back(gatherCompleted(std::move(onLane), outcome));
            continue;
        }
        // Another printer's part of a run a person waits on: it prints on by itself.
        auto detached = std::make_shared<QCoro::Task<int>>(std::move(onLane));
        runDetached(QStringLiteral("print_jobs.lane"),
                    [detached]() -> QCoro::Task<> { co_await std::move(*detached); });
    }
    if (run.placed) run.placed();
    for (QCoro::Task<>& lane : answered)
        co_await std::move(lane);
    if (outcome->error) std::rethrow_exception(outcome->error);
    co_return outcome->completed;
}

QCoro::Task<int> PrintRun::printLane(QString lane, LanePlan plan, QStringList asked, UtcTime cutoff) {
    std::vector<LocalPrintJob> recovered;
    for (const LocalPrintJob& left : plan.left)
        if (std::optional<LocalPrintJob> failed = co_await rewriteInTurn(left.id, failingLeft(cutoff)))
            recovered.push_back(std::move(*failed));
    if (!recovered.empty())
        emit _events->leftUnknown(QList<LocalPrintJob>(recovered.begin(), recovered.end()));

    std::vector<LocalPrintJob> candidates = std::move(plan.pending);
    const JobChange putBack = requeueing(false);
    for (const LocalPrintJob& failed : plan.failed)
        if (std::optional<LocalPrintJob> pending = co_await rewriteInTurn(failed.id, putBack))
            candidates.push_back(std::move(*pending));
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const LocalPrintJob& a, const LocalPrintJob& b) {
                         return std::tie(a.createdAt, a.id) < std::tie(b.createdAt, b.id);
                     });

    // This printer, once this run could not reach it or it stopped taking a job, with the reason: its
    // other jobs fail at once, not sent (certain, retried by the worker), so a printer that is off or
    // out of paper costs one attempt per run. Jobs without a printer fail each on its own.
    std::optional<PrintFailure> unreached;
    QSet<QString> tried;
    int completed = 0;
    for (const LocalPrintJob& candidate : candidates) {
        if (tried.contains(candidate.id)) continue;
        tried.insert(candidate.id);
        if (co_await printOneInTurn(lane, candidate.id, asked, lane.isEmpty() ? nullptr : &unreached))
            ++completed;
    }
    co_return completed;
}

QCoro::Task<std::optional<LocalPrintJob>> PrintRun::printJob(QString id) {
    const std::optional<LocalPrintJob> listed = co_await storedJob(id);
    if (!listed) co_return std::nullopt;
    std::shared_ptr<PrintRun> self = shared_from_this();
    const QString lane = co_await laneNow(*listed, nullptr);
    std::function<QCoro::Task<bool>()> step = [self, lane, id] {
        return self->printOneInTurn(lane, id, {id}, nullptr);
    };
    QCoro::Task<bool> printing = laneChain(lane).run(std::move(step));
    co_await std::move(printing);
    co_return co_await storedJob(id);
}

QCoro::Task<std::optional<LocalPrintJob>> PrintRun::storedJob(QString id) {
    co_return co_await _jobs.find(std::move(id));
}

QCoro::Task<std::optional<LocalPrintJob>> PrintRun::job(QString id) {
    co_return co_await _jobs.find(std::move(id));
}

QCoro::Task<std::vector<LocalPrintJob>> PrintRun::unprintedJobsOf(QString invoiceReference) {
    std::vector<LocalPrintJob> unprinted;
    for (const LocalPrintJobStatus status :
         {LocalPrintJobStatus::pending, LocalPrintJobStatus::printing, LocalPrintJobStatus::failed}) {
        for (LocalPrintJob& job : co_await _jobs.withStatus(status))
            if (job.invoiceReference == invoiceReference) unprinted.push_back(std::move(job));
    }
    std::sort(unprinted.begin(), unprinted.end(),
              [](const LocalPrintJob& a, const LocalPrintJob& b) { return a.createdAt < b.createdAt; });
    co_return unprinted;
}

QCoro::Task<> PrintRun::write(LocalPrintJob job) {
    co_await _jobs.put(std::move(job));
}

QCoro::Task<std::optional<LocalPrintJob>> PrintRun::rewriteIn(PrintJobStore& jobs, QString id,
                                                              JobChange change) {
    std::optional<LocalPrintJob> current = co_await jobs.find(id);
    if (!current) co_return std::nullopt;
    std::optional<LocalPrintJob> changed = change(std::move(*current));
    if (changed) co_await jobs.put(*changed);
    co_return changed;
}

QCoro::Task<std::optional<LocalPrintJob>> PrintRun::rewrite(QString id, JobChange change) {
    co_return co_await rewriteIn(_jobs, std::move(id), std::move(change));
}

QCoro::Task<std::optional<LocalPrintJob>> PrintRun::rewriteInTurn(QString id, JobChange change) {
    std::shared_ptr<PrintRun> self = shared_from_this();
    std::function<QCoro::Task<std::optional<LocalPrintJob>>()> step = [self, id, change] {
        return self->rewrite(id, change);
    };
    co_return co_await inJobsTurn(std::move(id), std::move(step));
}

QCoro::Task<bool> PrintRun::printOneInTurn(QString lane, QString id, QStringList asked,
                                           std::optional<PrintFailure>* unreached) {
    std::shared_ptr<PrintRun> self = shared_from_this();
    std::function<QCoro::Task<bool>()> step = [self, lane, id, asked, unreached] {
        return self->printOne(lane, id, asked, unreached);
    };
    co_return co_await inJobsTurn(std::move(id), std::move(step));
}

QCoro::Task<std::optional<LocalPrintJob>> PrintRun::changeInItsTurn(std::shared_ptr<PrintJobStore> jobs,
                                                                    QString id, JobChange change) {
    std::function<QCoro::Task<std::optional<LocalPrintJob>>()> step = [jobs, id, change] {
        return rewriteIn(*jobs, id, change);
    };
    co_return co_await inJobsTurn(std::move(id), std::move(step));
}

QCoro::Task<std::vector<LocalPrintJob>> PrintRun::changeEach(std::vector<LocalPrintJob> listed,
                                                             JobChange change) {
    // One after another, each in its own turn; a job whose turn is taken (a run sending it) holds up
    // the ones after it only as long as that send. Every job is judged, and the first error is
    // passed on once all have been.
    std::vector<LocalPrintJob> written;
    std::exception_ptr firstError;
    for (const LocalPrintJob& job : listed) {
        try {
            if (std::optional<LocalPrintJob> changed = co_await rewriteInTurn(job.id, change))
                written.push_back(std::move(*changed));
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
    co_return written;
}

QCoro::Task<bool> PrintRun::printOne(QString lane, QString id, QStringList asked,
                                     std::optional<PrintFailure>* unreached) {
    // Cancelled or claimed since the list was read: not ours any more.
    const std::optional<LocalPrintJob> current = co_await storedJob(id);
    if (!current || current->status != LocalPrintJobStatus::pending) co_return false;
    if (!isAutomaticJob(*current) && !asked.contains(id)) co_return false;
    // Where it goes is read now: its printer as set up now. One whose printer was given another
    // address since the run read it belongs to that address's lane, where the next run prints it;
    // sent from here it could reach that printer beside another job.
    std::optional<JobPrinter> printer;
    std::exception_ptr printerUnknown; // the printers could not be read: the attempt fails, not sent
    try {
        auto finding = printerOf(*current, nullptr);
        printer = co_await std::move(finding);
    } catch (...) {
        printerUnknown = std::current_exception();
    }
    if (!printerUnknown && laneOf(printer) != lane) co_return false;

    if (unreached && *unreached) {
        LocalPrintJob skipped = *current;
        skipped.status = LocalPrintJobStatus::failed;
        skipped.attemptCount = std::min(skipped.attemptCount + 1, LocalPrintJob::maxAttempts);
        skipped.lastAttemptAt = _clock->now();
        (*unreached)->storeIn(skipped);
        skipped.uncertainResult = false;
        skipped.claimToken.reset();
        skipped.claimedAt.reset();
        co_await write(skipped);
        emit _events->attemptFailed(skipped);
        co_return false;
    }

    // The attempt is stored only once a byte of the job may leave (recordMayHaveLeft): a stop before
    // that finds the job as it was queued, not sent, and it prints by itself at the next start. An
    // attempt counts once it may have printed or has ended.
    Attempt attempt{*current};
    attempt.job.attemptCount = std::min(attempt.job.attemptCount + 1, LocalPrintJob::maxAttempts);
    attempt.job.lastAttemptAt = _clock->now();
    attempt.job.claimToken = _uuid();
    attempt.job.uncertainResult = false;
    PrintFailure::clearFrom(attempt.job);
    const QString token = *attempt.job.claimToken;
    claimsUnderWay().insert(token);
    const auto released = qScopeGuard([token] { claimsUnderWay().remove(token); });
    passed(PrintStage::taken, attempt.job);

    std::optional<PrintFailure> failed;
    bool certain = false;
    try {
        co_await send(&attempt, printer, printerUnknown);
    } catch (const std::exception& sendError) {
        failed = PrintFailure::of(sendError);
        certain = nothingSent(sendError);
        if (unreached && certain) *unreached = failed;
        if (unreached && printerStopped(sendError)) *unreached = PrintFailure{PrintFailure::tookNothing};
    }

    LocalPrintJob outcome = attempt.job;
    outcome.claimToken.reset();
    outcome.claimedAt.reset();
    if (failed) {
        outcome.status = LocalPrintJobStatus::failed;
        failed->storeIn(outcome);
        outcome.uncertainResult = !certain;
        outcome.completedAt = current->completedAt;
    } else {
        outcome.status = LocalPrintJobStatus::completed;
        outcome.completedAt = _clock->now();
        outcome.uncertainResult = false;
    }
    co_await write(outcome);
    if (failed)
        emit _events->attemptFailed(outcome);
    else
        emit _events->jobPrinted(outcome);
    co_return !failed;
}

QCoro::Task<> PrintRun::send(Attempt* attempt, std::optional<JobPrinter> printer,
                             std::exception_ptr printerUnknown) {
    std::optional<EscPosDocument> document;
    std::optional<PrinterConnectionUri> uri;
    QString uriText;
    try {
        if (printerUnknown) std::rethrow_exception(printerUnknown);
        auto preparing = prepare(attempt->job, std::move(printer), &uri, &uriText);
        document = co_await std::move(preparing);
    } catch (const std::exception& error) {
        throw TcpPrinterTransport::asNotSent(error); // nothing was sent while the job was made ready
    }
    passed(PrintStage::drawn, attempt->job);
    const int copies = std::max(1, attempt->job.copyCount);
    for (int copy = 0; copy < copies; ++copy) {
        const QByteArray bytes = document->bytesForCopy(copy);
        try {
            co_await transmit(*uri, uriText, bytes, attempt);
        } catch (const std::exception& error) {
            // A copy that did not start after one that printed: the job has printed in part.
            if (copy > 0 && nothingSent(error)) throw asSentInPart(error);
            throw;
        }
    }
    passed(PrintStage::lastByteTaken, attempt->job);
}

QCoro::Task<> PrintRun::recordMayHaveLeft(Attempt* attempt) {
    if (attempt->recorded) co_return;
    LocalPrintJob printing = attempt->job;
    printing.status = LocalPrintJobStatus::printing;
    printing.claimedAt = _clock->now();
    co_await write(printing);
    // On disk before the byte: a stop or a power cut from here on leaves a job that may have printed,
    // never one that prints again by itself.
    co_await _store->flush();
    attempt->job = std::move(printing);
    attempt->recorded = true;
}

QCoro::Task<> PrintRun::recordBeforeFirstByte(Attempt* attempt, bool firstCopy) {
    if (firstCopy) passed(PrintStage::connected, attempt->job);
    co_await recordMayHaveLeft(attempt);
    if (firstCopy) passed(PrintStage::claimed, attempt->job);
}

void PrintRun::passed(PrintStage stage, const LocalPrintJob& job) const {
    if (_options.passing) _options.passing(stage, job);
}

QCoro::Task<EscPosDocument> PrintRun::prepare(LocalPrintJob job, std::optional<JobPrinter> printer,
                                              std::optional<PrinterConnectionUri>* uriOut,
                                              QString* uriTextOut) {
    if (!printer) throw failure("Printer is not configured for this job.", PrintFailure::noPrinter);
    const QString uriText = printer->printer.connectionUri().value_or(QString()).trimmed();
    const std::optional<PrinterConnectionUri> uri = PrinterConnectionUri::parse(uriText);
    if (!uri || uri->scheme.isEmpty())
        throw failure("Printer connection URI is invalid.", PrintFailure::addressInvalid);
    *uriOut = uri;
    *uriTextOut = uriText;

    Json payload = job.payload;
    if (printer->setUpNow)
        payload["receipt_settings"] =
            PrinterPaper::withPaperOf(map(member(payload, "receipt_settings")), printer->printer.settings());

    std::optional<QByteArray> logo;
    const Json settings = map(member(payload, "receipt_settings"));
    // The receipt settings' own rule, as the preview reads it: only a "no" word leaves the logo out.
    if (job.type == QLatin1String("receipt") && ReceiptSettings::flag(settings, "show_logo")) {
        const QString logoUrl = text(member(settings, "logo_url"));
        logo = co_await _logos.logoBytes(logoUrl);
    }

    // Rendered once; copies resend it (without the drawer pulse after the first).
    co_return co_await _rasterizer.buildEscPos(job.type, std::move(payload), logo);
}

QCoro::Task<> PrintRun::transmit(PrinterConnectionUri uri, QString uriText, QByteArray bytes,
                                 Attempt* attempt) {
    if (uri.scheme == QLatin1String("tcp")) {
        const std::optional<PrinterHostPort> hostPort = PrinterHostPort::fromAuthority(uri.authority);
        if (!hostPort)
            throw TcpPrinterTransport::asNotSent(
                failure("Printer connection URI is invalid.", PrintFailure::addressInvalid));
        std::optional<int> port;
        if (hostPort->portDigits) {
            const std::optional<qint64> value = hostPort->portValue();
            port = value && *value <= 65535 ? static_cast<int>(*value) : 0; // 0 is refused as invalid
        }
        TcpPrinterTransport::Handover handover;
        const bool firstCopy = !attempt->recorded;
        handover.beforeFirstByte = [this, attempt, firstCopy] {
            return recordBeforeFirstByte(attempt, firstCopy);
        };
        if (firstCopy && _options.passing)
            handover.firstByteOut = [this, attempt] { passed(PrintStage::firstByteOut, attempt->job); };
        co_await _tcp.send(hostPort->host, port, bytes, std::move(handover));
        co_return;
    }
    if (uri.scheme == QLatin1String("usb") || uri.scheme == QLatin1String("bluetooth") ||
        uri.scheme == QLatin1String("bt")) {
        co_await sendThroughChannel(uriText, bytes, attempt);
        co_return;
    }
    PrintFailure unsupported{QString::fromLatin1(PrintFailure::connectionUnsupported)};
    unsupported.values["scheme"] = uri.scheme;
    throw AppException(QStringLiteral("Unsupported printer scheme: ") + uri.scheme,
                       AppExceptionType::validation, std::nullopt, TcpPrinterTransport::notSentCode(),
                       unsupported.details());
}

QCoro::Task<> PrintRun::sendThroughChannel(QString uriText, QByteArray bytes, Attempt* attempt) {
    const bool firstCopy = !attempt->recorded;
    try {
        co_await recordMayHaveLeft(attempt);
    } catch (const std::exception& error) {
        throw TcpPrinterTransport::asNotSent(error); // the job was not handed to the host
    }
    if (firstCopy) passed(PrintStage::claimed, attempt->job);
    // The host may never answer; the wait ends at the time limit while the call itself is left to
    // finish (or not) on its own.
    auto state = std::make_shared<ChannelCallState>();
    std::shared_ptr<RawPrinterChannel> channel = _channel;
    std::function<QCoro::Task<>()> call = [state, channel, uriText, bytes]() -> QCoro::Task<> {
        try {
            co_await channel->sendEscPos(bytes, uriText);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        state->wake.wake();
    };
    state->wake.armFor(static_cast<int>(std::chrono::milliseconds(_options.channelTimeout).count()));
    if (firstCopy) passed(PrintStage::firstByteOut, attempt->job);
    runDetached(QStringLiteral("print_jobs.channel_send"), std::move(call));
    if (!state->done) co_await qCoro(&state->wake, &WakeSignal::woken);
    if (!state->done) {
        throw AppException(QStringLiteral("The printer did not answer in time."), AppExceptionType::timeout,
                           std::nullopt, std::nullopt, PrintFailure{PrintFailure::noAnswer}.details());
    }
    if (!state->error) co_return;
    try {
        std::rethrow_exception(state->error);
    } catch (const RawPrinterChannelMissingError& missing) {
        throw TcpPrinterTransport::asNotSent(
            missing); // no host program took the call: nothing reached the printer
    }
}

bool PrintRun::abandoned(const LocalPrintJob& job) {
    return !job.claimToken || !claimsUnderWay().contains(*job.claimToken);
}

bool PrintRun::leftBehind(const LocalPrintJob& job, std::optional<UtcTime> cutoff) {
    if (job.status != LocalPrintJobStatus::printing || !abandoned(job)) return false;
    return !cutoff || job.claimedAt.value_or(job.lastAttemptAt.value_or(job.createdAt)) <= *cutoff;
}

PrintRun::JobChange PrintRun::failingLeft(std::optional<UtcTime> cutoff) {
    return [cutoff](LocalPrintJob job) -> std::optional<LocalPrintJob> {
        if (!leftBehind(job, cutoff)) return std::nullopt;
        job.status = LocalPrintJobStatus::failed;
        PrintFailure{PrintFailure::cutOff}.storeIn(job);
        job.uncertainResult = true;
        job.claimToken.reset();
        job.claimedAt.reset();
        return job;
    };
}

bool PrintRun::requeueable(const LocalPrintJob& job, bool includeUncertain) {
    return job.status == LocalPrintJobStatus::failed && (!job.uncertainResult || includeUncertain) &&
           isAutomaticJob(job);
}

PrintRun::JobChange PrintRun::requeueing(bool includeUncertain) {
    return [includeUncertain](LocalPrintJob job) -> std::optional<LocalPrintJob> {
        if (!requeueable(job, includeUncertain)) return std::nullopt;
        return resetForRetry(std::move(job));
    };
}

QCoro::Task<int> PrintRun::recoverStalePrintingJobs(std::chrono::seconds staleAfter) {
    const UtcTime cutoff = _clock->now().addSeconds(-staleAfter.count());
    auto failing = failLeftPrinting(cutoff, true);
    co_return static_cast<int>((co_await std::move(failing)).size());
}

QCoro::Task<int> PrintRun::recoverJobsLeftByAStop() {
    // Kept to be told before they are failed: a stop before the person at the till was told of
    // them leaves them to the next start, which no longer finds them printing.
    std::vector<LocalPrintJob> left;
    for (LocalPrintJob& job : co_await _jobs.withStatus(LocalPrintJobStatus::printing))
        if (leftBehind(job, std::nullopt)) left.push_back(std::move(job));
    if (left.empty()) co_return 0;
    PrintCutOffNotices notices(_store);
    co_await notices.keep(left);
    auto failing = failLeft(left, std::nullopt, true);
    const std::vector<LocalPrintJob> recovered = co_await std::move(failing);
    // A job whose outcome a run wrote meanwhile was not cut off: nothing to tell of it.
    for (const LocalPrintJob& kept : left) {
        const bool failed = std::any_of(recovered.begin(), recovered.end(),
                                        [&kept](const LocalPrintJob& job) { return job.id == kept.id; });
        if (!failed) co_await notices.told(kept.id);
    }
    co_return static_cast<int>(recovered.size());
}

QCoro::Task<std::vector<LocalPrintJob>> PrintRun::failLeftPrinting(std::optional<UtcTime> cutoff,
                                                                   bool announce) {
    // A job a run of this process sends is left to that run: it writes the outcome. The others are
    // judged again, as stored, on their printers' lanes when they are failed.
    std::vector<LocalPrintJob> left;
    for (LocalPrintJob& job : co_await _jobs.withStatus(LocalPrintJobStatus::printing))
        if (leftBehind(job, cutoff)) left.push_back(std::move(job));
    co_return co_await failLeft(std::move(left), cutoff, announce);
}

QCoro::Task<std::vector<LocalPrintJob>> PrintRun::failLeft(std::vector<LocalPrintJob> left,
                                                           std::optional<UtcTime> cutoff, bool announce) {
    auto failing = changeEach(std::move(left), failingLeft(cutoff));
    std::vector<LocalPrintJob> recovered = co_await std::move(failing);
    if (announce && !recovered.empty())
        emit _events->leftUnknown(QList<LocalPrintJob>(recovered.begin(), recovered.end()));
    co_return recovered;
}

LocalPrintJob PrintRun::resetForRetry(LocalPrintJob job) {
    job.status = LocalPrintJobStatus::pending;
    PrintFailure::clearFrom(job);
    job.completedAt.reset();
    job.claimToken.reset();
    job.claimedAt.reset();
    job.uncertainResult = false;
    return job;
}

QCoro::Task<int> PrintRun::retryFailedJobs(bool includeUncertain) {
    co_return static_cast<int>((co_await requeueFailed(includeUncertain)).size());
}

QCoro::Task<std::vector<QString>> PrintRun::requeueFailed(bool includeUncertain) {
    std::vector<LocalPrintJob> jobs = co_await _jobs.withStatus(LocalPrintJobStatus::failed);
    std::reverse(jobs.begin(), jobs.end()); // newest first
    std::erase_if(
        jobs, [includeUncertain](const LocalPrintJob& job) { return !requeueable(job, includeUncertain); });
    auto puttingBack = changeEach(std::move(jobs), requeueing(includeUncertain));
    std::vector<QString> reset;
    for (const LocalPrintJob& job : co_await std::move(puttingBack))
        reset.push_back(job.id);
    co_return reset;
}

QCoro::Task<PrintRun::StuckJobs> PrintRun::requeueStuckJobs() {
    // A job whose claim no run of this process holds was left by a run that ended with its process:
    // it is not waited for until the normal stale age, the cashier is looking for it now.
    auto failing = failLeftPrinting(std::nullopt, false);
    co_await std::move(failing);
    StuckJobs stuck;
    stuck.requeuedIds = co_await requeueFailed(false);
    stuck.requeued = static_cast<int>(stuck.requeuedIds.size());
    for (LocalPrintJob& job : co_await _jobs.withStatus(LocalPrintJobStatus::failed))
        if (job.uncertainResult && isAutomaticJob(job)) stuck.uncertain.push_back(std::move(job));
    co_return stuck;
}

QCoro::Task<int> PrintRun::requeueConfirmed(std::vector<QString> ids) {
    std::vector<LocalPrintJob> listed;
    for (const QString& id : ids)
        if (std::optional<LocalPrintJob> job = co_await storedJob(id)) listed.push_back(std::move(*job));
    auto requeueing = changeEach(std::move(listed), [](LocalPrintJob job) -> std::optional<LocalPrintJob> {
        if (job.status != LocalPrintJobStatus::failed) return std::nullopt;
        return resetForRetry(std::move(job));
    });
    co_return static_cast<int>((co_await std::move(requeueing)).size());
}

// The refusals keep their fixed messages (callers and logs compare them); a screen reads the row.
QCoro::Task<> PrintRun::retryJob(QString id, bool confirmed) {
    std::optional<LocalPrintJob> job = co_await storedJob(id);
    if (!job) {
        throw AppException(QStringLiteral("Print job not found."),
                           TableText{screenKey("printingJobNotFound")}, AppExceptionType::validation);
    }
    std::vector<LocalPrintJob> listed{std::move(*job)};
    auto retrying =
        changeEach(std::move(listed), [confirmed](LocalPrintJob stored) -> std::optional<LocalPrintJob> {
            if (stored.status != LocalPrintJobStatus::failed) return std::nullopt;
            if (stored.uncertainResult && !confirmed) {
                throw AppException(confirmationRequired,
                                   TableText{screenKey("printingRetryNeedsConfirmation")},
                                   AppExceptionType::validation);
            }
            return resetForRetry(std::move(stored));
        });
    co_await std::move(retrying);
}

QCoro::Task<> PrintRun::cancelJob(QString id) {
    std::optional<LocalPrintJob> job = co_await storedJob(id);
    if (!job) co_return;
    std::vector<LocalPrintJob> listed{std::move(*job)};
    auto cancelling = changeEach(std::move(listed), [](LocalPrintJob stored) -> std::optional<LocalPrintJob> {
        if (stored.status == LocalPrintJobStatus::printing ||
            stored.status == LocalPrintJobStatus::completed) {
            throw AppException(QStringLiteral("Printing or completed jobs cannot be cancelled."),
                               TableText{screenKey("printingJobNotCancellable")},
                               AppExceptionType::validation);
        }
        stored.status = LocalPrintJobStatus::cancelled;
        stored.claimToken.reset();
        stored.claimedAt.reset();
        return stored;
    });
    co_await std::move(cancelling);
}

QCoro::Task<int> PrintRun::removeFinishedJobs(std::chrono::hours retention) {
    const UtcTime cutoff =
        _clock->now().addSeconds(-std::chrono::duration_cast<std::chrono::seconds>(retention).count());
    co_return co_await _jobs.removeFinishedBefore(cutoff);
}

namespace {

// The printer with this id as a job made now would find it: among this device's printers and those
// of the register context loaded now. The context is not loaded for it: before the first load only
// this device's printers are known.
QCoro::Task<std::optional<PosPrinter>> registeredPrinterNow(ProviderContainer* container, QString id) {
    Json registerPrinters = Json::array();
    if (container->exists(posBootstrapControllerProvider)) {
        const std::optional<PosBootstrap>& loaded =
            container->read(posBootstrapControllerProvider)->loadedRecord();
        if (loaded) registerPrinters = loaded->printers;
    }
    std::shared_ptr<PrinterService> printers = container->read(printerServiceProvider);
    co_return co_await printers->printerNow(std::move(registerPrinters), std::move(id));
}

} // namespace

const Provider<PrintRun> printRunProvider{
    "printRun", [](ProviderContainer& container) {
        // The container outlives the run, as the root
        // container does; the printers are read at print time.
        ProviderContainer* source = &container;
        PrintRunOptions options;
        options.printerNow = [source](QString id) { return registeredPrinterNow(source, std::move(id)); };
        return std::make_shared<PrintRun>(container.read(offlineStoreProvider),
                                          container.read(rawPrinterChannelProvider),
                                          std::make_shared<SystemClock>(), uuidV4, options);
    }};

} // namespace tpos

#include "shared/services/printing/runs/print_run.h"

#include "core/errors/app_exception.h"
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
#include "shared/services/printing/transport/printer_connection_uri.h"
#include "shared/services/printing/transport/raw_printer_channel.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <qcorosignal.h>

namespace tpos {
namespace {

using namespace ReceiptValues;

QString errorText(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppException*>(&error)) return app->message();
    if (const auto* channel = dynamic_cast<const RawPrinterChannelError*>(&error)) return channel->message();
    return QString::fromUtf8(error.what());
}

AppException failure(const char* text) {
    return AppException(QString::fromUtf8(text), AppExceptionType::validation);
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

// The address a job prints to, as written in its printer; empty when it has none.
QString printerAddressOf(const LocalPrintJob& job) {
    const Json& printer = member(job.payload, "printer");
    if (!printer.is_object()) return {};
    return PosPrinter::fromJson(printer).connectionUri().value_or(QString()).trimmed();
}

AppException asNotSent(const std::exception& error) {
    const auto* app = dynamic_cast<const AppException*>(&error);
    return AppException(app ? app->message() : QString::fromUtf8(error.what()),
                        app ? app->type() : AppExceptionType::unknown, std::nullopt,
                        TcpPrinterTransport::notSentCode());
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
      _uuid(std::move(uuid)), _options(options), _rasterizer(), _tcp(options.tcp),
      _logos(_store, _clock, options.logo, options.logoFetch) {}

SerialChain& PrintRun::printChain() {
    static SerialChain chain;
    return chain;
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

QString PrintRun::safeError(const QString& text) {
    static const QRegularExpression prefix(QStringLiteral("^[A-Za-z]+Exception:\\s*"));
    QString cleanedText = text;
    cleanedText.remove(prefix);
    return cleanedText.left(maxErrorLength);
}

QCoro::Task<int> PrintRun::printPendingJobs(QStringList asked) {
    std::shared_ptr<PrintRun> self = shared_from_this();
    std::function<QCoro::Task<int>()> run = [self, asked] { return self->printPendingLocked(asked); };
    QCoro::Task<int> queued = printChain().run(std::move(run));
    co_return co_await std::move(queued);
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

QCoro::Task<int> PrintRun::printPendingLocked(QStringList asked) {
    co_await recoverStalePrintingJobs(defaultStaleAfter);
    int completed = 0;
    // Printers this run could not reach, or that stopped taking a job, with the reason: their other
    // jobs fail at once, not sent (certain, retried by the worker), so one printer that is off or
    // out of paper costs one attempt per run and never holds up the jobs of the others behind a
    // time-out each.
    QHash<QString, QString> unreached;
    // Only the pending jobs are read: a run costs what is due, not what is stored.
    for (const LocalPrintJob& candidate : co_await _jobs.withStatus(LocalPrintJobStatus::pending)) {
        if (!isAutomaticJob(candidate) && !asked.contains(candidate.id)) continue;

        // Cancelled or claimed since the list was read: not ours any more.
        const std::optional<LocalPrintJob> current = co_await storedJob(candidate.id);
        if (!current || current->status != LocalPrintJobStatus::pending) continue;

        const QString address = printerAddressOf(*current);
        if (!address.isEmpty() && unreached.contains(address)) {
            LocalPrintJob skipped = *current;
            skipped.status = LocalPrintJobStatus::failed;
            skipped.attemptCount = std::min(skipped.attemptCount + 1, LocalPrintJob::maxAttempts);
            skipped.lastAttemptAt = _clock->now();
            skipped.lastError = unreached.value(address);
            skipped.uncertainResult = false;
            skipped.claimToken.reset();
            skipped.claimedAt.reset();
            co_await write(skipped);
            emit _events->attemptFailed(skipped);
            continue;
        }

        LocalPrintJob claimed = *current;
        const UtcTime claimedAt = _clock->now();
        claimed.status = LocalPrintJobStatus::printing;
        claimed.attemptCount = std::min(claimed.attemptCount + 1, LocalPrintJob::maxAttempts);
        claimed.lastAttemptAt = claimedAt;
        claimed.claimedAt = claimedAt;
        claimed.claimToken = _uuid();
        claimed.uncertainResult = false;
        claimed.lastError.reset();
        const QString token = *claimed.claimToken;
        claimsUnderWay().insert(token);
        const auto released = qScopeGuard([token] { claimsUnderWay().remove(token); });
        co_await write(claimed);

        std::optional<QString> error;
        bool certain = false;
        bool stopped = false;
        try {
            co_await send(claimed);
        } catch (const std::exception& sendError) {
            error = safeError(errorText(sendError));
            certain = nothingSent(sendError);
            stopped = printerStopped(sendError);
        }
        if (error && certain && !address.isEmpty()) unreached.insert(address, *error);
        if (stopped && !address.isEmpty()) unreached.insert(address, TcpPrinterTransport::tookNothingText());

        LocalPrintJob outcome = claimed;
        outcome.claimToken.reset();
        outcome.claimedAt.reset();
        if (error) {
            outcome.status = LocalPrintJobStatus::failed;
            outcome.lastError = error;
            outcome.uncertainResult = !certain;
            outcome.completedAt = current->completedAt;
        } else {
            outcome.status = LocalPrintJobStatus::completed;
            outcome.completedAt = _clock->now();
            outcome.lastError.reset();
            outcome.uncertainResult = false;
            ++completed;
        }
        co_await write(outcome);
        if (error)
            emit _events->attemptFailed(outcome);
        else
            emit _events->jobPrinted(outcome);
    }
    co_return completed;
}

QCoro::Task<> PrintRun::send(LocalPrintJob job) {
    std::optional<EscPosDocument> document;
    std::optional<PrinterConnectionUri> uri;
    QString uriText;
    try {
        auto preparing = prepare(job, &uri, &uriText);
        document = co_await std::move(preparing);
    } catch (const std::exception& error) {
        throw asNotSent(error); // nothing was sent while the job was made ready
    }
    const int copies = std::max(1, job.copyCount);
    for (int copy = 0; copy < copies; ++copy) {
        const QByteArray bytes = document->bytesForCopy(copy);
        try {
            co_await transmit(*uri, uriText, bytes);
        } catch (const std::exception& error) {
            // A copy that did not start after one that printed: the job has printed in part.
            if (copy > 0 && nothingSent(error))
                throw AppException(errorText(error), AppExceptionType::offline);
            throw;
        }
    }
}

QCoro::Task<EscPosDocument> PrintRun::prepare(LocalPrintJob job, std::optional<PrinterConnectionUri>* uriOut,
                                              QString* uriTextOut) {
    const Json& printerJson = member(job.payload, "printer");
    if (!printerJson.is_object()) throw failure("Printer is not configured for this job.");
    const PosPrinter printer = PosPrinter::fromJson(printerJson);
    const QString uriText = printer.connectionUri().value_or(QString()).trimmed();
    const std::optional<PrinterConnectionUri> uri = PrinterConnectionUri::parse(uriText);
    if (!uri || uri->scheme.isEmpty()) throw failure("Printer connection URI is invalid.");
    *uriOut = uri;
    *uriTextOut = uriText;

    Json payload = job.payload;
    if (_options.printerNow && !printer.id().isEmpty()) {
        auto lookingUp = _options.printerNow(printer.id());
        if (const std::optional<PosPrinter> now = co_await std::move(lookingUp))
            payload["receipt_settings"] =
                PrinterPaper::withPaperOf(map(member(payload, "receipt_settings")), now->settings());
    }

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

QCoro::Task<> PrintRun::transmit(PrinterConnectionUri uri, QString uriText, QByteArray bytes) {
    if (uri.scheme == QLatin1String("tcp")) {
        const std::optional<PrinterHostPort> hostPort = PrinterHostPort::fromAuthority(uri.authority);
        if (!hostPort) throw asNotSent(failure("Printer connection URI is invalid."));
        std::optional<int> port;
        if (hostPort->portDigits) {
            const std::optional<qint64> value = hostPort->portValue();
            port = value && *value <= 65535 ? static_cast<int>(*value) : 0; // 0 is refused as invalid
        }
        QString host = hostPort->host;
        if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
        co_await _tcp.send(host, port, bytes);
        co_return;
    }
    if (uri.scheme == QLatin1String("usb") || uri.scheme == QLatin1String("bluetooth") ||
        uri.scheme == QLatin1String("bt")) {
        co_await sendThroughChannel(uriText, bytes);
        co_return;
    }
    throw AppException(QStringLiteral("Unsupported printer scheme: ") + uri.scheme,
                       AppExceptionType::validation, std::nullopt, TcpPrinterTransport::notSentCode());
}

QCoro::Task<> PrintRun::sendThroughChannel(QString uriText, QByteArray bytes) {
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
    runDetached(QStringLiteral("print_jobs.channel_send"), std::move(call));
    if (!state->done) co_await qCoro(&state->wake, &WakeSignal::woken);
    if (!state->done) {
        throw AppException(QStringLiteral("The printer did not answer in time."), AppExceptionType::timeout);
    }
    if (state->error) std::rethrow_exception(state->error);
}

QCoro::Task<int> PrintRun::recoverStalePrintingJobs(std::chrono::seconds staleAfter) {
    const UtcTime cutoff = _clock->now().addSeconds(-staleAfter.count());
    std::function<bool(const LocalPrintJob&)> stale = [cutoff](const LocalPrintJob& job) {
        return job.claimedAt.value_or(job.lastAttemptAt.value_or(job.createdAt)) <= cutoff;
    };
    auto failing = failLeftPrinting(std::move(stale), true);
    co_return static_cast<int>((co_await std::move(failing)).size());
}

bool PrintRun::abandoned(const LocalPrintJob& job) {
    return !job.claimToken || !claimsUnderWay().contains(*job.claimToken);
}

QCoro::Task<int> PrintRun::recoverJobsLeftByAStop() {
    auto failing = failLeftPrinting(&PrintRun::abandoned, true);
    co_return static_cast<int>((co_await std::move(failing)).size());
}

QCoro::Task<std::vector<LocalPrintJob>>
PrintRun::failLeftPrinting(std::function<bool(const LocalPrintJob&)> stale, bool announce) {
    std::vector<LocalPrintJob> recovered;
    for (LocalPrintJob job : co_await _jobs.withStatus(LocalPrintJobStatus::printing)) {
        if (!stale(job)) continue;
        job.status = LocalPrintJobStatus::failed;
        job.lastError = staleError;
        job.uncertainResult = true;
        job.claimToken.reset();
        job.claimedAt.reset();
        co_await write(job);
        recovered.push_back(std::move(job));
    }
    if (announce && !recovered.empty())
        emit _events->leftUnknown(QList<LocalPrintJob>(recovered.begin(), recovered.end()));
    co_return recovered;
}

LocalPrintJob PrintRun::resetForRetry(LocalPrintJob job) {
    job.status = LocalPrintJobStatus::pending;
    job.lastError.reset();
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
    std::vector<QString> reset;
    for (const LocalPrintJob& job : jobs) {
        if (job.uncertainResult && !includeUncertain) continue;
        if (!isAutomaticJob(job)) continue;
        const LocalPrintJob pending = resetForRetry(job);
        co_await write(pending);
        reset.push_back(job.id);
    }
    co_return reset;
}

QCoro::Task<PrintRun::StuckJobs> PrintRun::requeueStuckJobs() {
    // A job whose claim no run of this process holds was left by a run that ended with its process:
    // it is not waited for until the normal stale age, the cashier is looking for it now.
    auto failing = failLeftPrinting(&PrintRun::abandoned, false);
    co_await std::move(failing);
    StuckJobs stuck;
    stuck.requeuedIds = co_await requeueFailed(false);
    stuck.requeued = static_cast<int>(stuck.requeuedIds.size());
    for (LocalPrintJob& job : co_await _jobs.withStatus(LocalPrintJobStatus::failed))
        if (job.uncertainResult && isAutomaticJob(job)) stuck.uncertain.push_back(std::move(job));
    co_return stuck;
}

QCoro::Task<int> PrintRun::requeueConfirmed(std::vector<QString> ids) {
    int reset = 0;
    for (const QString& id : ids) {
        const std::optional<LocalPrintJob> job = co_await storedJob(id);
        if (!job || job->status != LocalPrintJobStatus::failed) continue;
        const LocalPrintJob pending = resetForRetry(*job);
        co_await write(pending);
        ++reset;
    }
    co_return reset;
}

// The refusals keep their fixed messages (callers and logs compare them); a screen reads the row.
QCoro::Task<> PrintRun::retryJob(QString id, bool confirmed) {
    const std::optional<LocalPrintJob> job = co_await storedJob(id);
    if (!job) {
        throw AppException(QStringLiteral("Print job not found."),
                           TableText{screenKey("printingJobNotFound")}, AppExceptionType::validation);
    }
    if (job->status != LocalPrintJobStatus::failed) co_return;
    if (job->uncertainResult && !confirmed) {
        throw AppException(confirmationRequired, TableText{screenKey("printingRetryNeedsConfirmation")},
                           AppExceptionType::validation);
    }
    const LocalPrintJob pending = resetForRetry(*job);
    co_await write(pending);
}

QCoro::Task<> PrintRun::cancelJob(QString id) {
    std::optional<LocalPrintJob> job = co_await storedJob(id);
    if (!job) co_return;
    if (job->status == LocalPrintJobStatus::printing || job->status == LocalPrintJobStatus::completed) {
        throw AppException(QStringLiteral("Printing or completed jobs cannot be cancelled."),
                           TableText{screenKey("printingJobNotCancellable")}, AppExceptionType::validation);
    }
    job->status = LocalPrintJobStatus::cancelled;
    job->claimToken.reset();
    job->claimedAt.reset();
    co_await write(*job);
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

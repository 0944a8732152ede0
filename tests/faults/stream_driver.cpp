#include "faults/stream_driver.h"

#include "app/app_startup.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/offline_database.h"
#include "core/storage/app_paths.h"
#include "core/storage/file_secure_store.h"
#include "core/utils/wait_for.h"
#include "faults/ledger_terminal.h"
#include "faults/power_cut_file_system.h"
#include "faults/stream_operations.h"
#include "features/inventory/application/inventory_controller.h"
#include "features/inventory/data/local_stock_repository.h"
#include "features/invoices/application/invoice_adjustment_service.h"
#include "features/invoices/application/sale_commit_recovery.h"
#include "features/staff/application/employee_session_controller.h"
#include "features/staff/data/employee_local_repository.h"
#include "shared/services/printing/transport/raw_printer_channel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace tpos::faults {

namespace {

// A broken promise the driver itself sees (a resubmitted cart giving another invoice, a refund
// half applied).
class DriverBroken : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void appendLine(const QString& path, const QByteArray& line) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), line.size());
    ::close(fd);
}

QString heldLabel(int step) {
    return QStringLiteral("step-%1").arg(step);
}

QString printStageName(PrintStage stage) {
    switch (stage) {
    case PrintStage::taken: return QStringLiteral("taken");
    case PrintStage::drawn: return QStringLiteral("drawn");
    case PrintStage::connected: return QStringLiteral("connected");
    case PrintStage::claimed: return QStringLiteral("claimed");
    case PrintStage::firstByteOut: return QStringLiteral("first-byte");
    case PrintStage::lastByteTaken: return QStringLiteral("last-byte");
    }
    return {};
}

} // namespace

QStringList DriverOptions::toArguments() const {
    QStringList arguments{QStringLiteral("--root"), root};
    if (untilStep >= 0) arguments << QStringLiteral("--until") << QString::number(untilStep);
    if (killStep >= 0) {
        arguments << QStringLiteral("--kill-step") << QString::number(killStep)
                  << QStringLiteral("--kill-event") << QString::number(killEvent);
    }
    if (killAny > 0) arguments << QStringLiteral("--kill-any") << QString::number(killAny);
    if (!snapshotDir.isEmpty()) arguments << QStringLiteral("--snapshots") << snapshotDir;
    if (!tracePath.isEmpty()) arguments << QStringLiteral("--trace") << tracePath;
    if (powerCut)
        arguments << QStringLiteral("--power-cut") << QString::number(cutStep) << QString::number(cutSync);
    if (!receiptPrinter.isEmpty()) arguments << QStringLiteral("--receipt-printer") << receiptPrinter;
    if (!kitchenPrinter.isEmpty()) arguments << QStringLiteral("--kitchen-printer") << kitchenPrinter;
    if (receiptsWhenAsked) arguments << QStringLiteral("--receipts-when-asked") << QStringLiteral("1");
    if (!killPrintStage.isEmpty())
        arguments << QStringLiteral("--kill-print") << killPrintStage << killPrintJob;
    return arguments;
}

DriverOptions DriverOptions::fromArguments(const QStringList& arguments) {
    DriverOptions options;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        const QString& name = arguments.at(i);
        const QString& value = arguments.at(i + 1);
        if (name == QStringLiteral("--root"))
            options.root = value;
        else if (name == QStringLiteral("--until"))
            options.untilStep = value.toInt();
        else if (name == QStringLiteral("--kill-step"))
            options.killStep = value.toInt();
        else if (name == QStringLiteral("--kill-event"))
            options.killEvent = value.toInt();
        else if (name == QStringLiteral("--kill-any"))
            options.killAny = value.toInt();
        else if (name == QStringLiteral("--snapshots"))
            options.snapshotDir = value;
        else if (name == QStringLiteral("--trace"))
            options.tracePath = value;
        else if (name == QStringLiteral("--receipt-printer"))
            options.receiptPrinter = value;
        else if (name == QStringLiteral("--kitchen-printer"))
            options.kitchenPrinter = value;
        else if (name == QStringLiteral("--receipts-when-asked"))
            options.receiptsWhenAsked = value == QStringLiteral("1");
        else if (name == QStringLiteral("--kill-print") && i + 2 < arguments.size()) {
            options.killPrintStage = value;
            options.killPrintJob = arguments.at(i + 2);
            ++i;
        } else if (name == QStringLiteral("--power-cut") && i + 2 < arguments.size()) {
            options.powerCut = true;
            options.cutStep = value.toInt();
            options.cutSync = arguments.at(i + 2).toInt();
            ++i;
        } else
            continue;
        ++i;
    }
    return options;
}

StreamDriver::StreamDriver(DriverOptions options)
    : _options(std::move(options)), _journal(journalPath(_options.root)) {}

StreamDriver::~StreamDriver() = default;

QString StreamDriver::journalPath(const QString& root) {
    return root + QStringLiteral("/journal.jsonl");
}

int StreamDriver::run() {
    try {
        open();
        const std::vector<Json> records = _journal.records();
        if (records.empty()) seed();
        _operations->restore();
        finishReportedSale();
        int next = 0;
        for (const Json& record : _journal.records()) {
            if (record.contains("step")) next = std::max(next, record["step"].get<int>() + 1);
        }
        const int end = _options.untilStep >= 0 ? _options.untilStep : static_cast<int>(saleStream().size());
        for (int index = next; index < end; ++index) {
            snapshot(index);
            _step = index;
            _stepStart = _plan->count();
            _stepSyncStart = _power ? _power->syncs() : 0;
            if (_options.killStep == index) _plan->killBefore(_options.killEvent);
            runStep(index);
        }
        return driverDone;
    } catch (const DriverBroken& broken) {
        std::cerr << "driver saw a broken promise in step " << _step << ": " << broken.what() << std::endl;
        return driverBroken;
    } catch (const std::exception& error) {
        std::cerr << "driver failed in step " << _step << ": " << error.what() << std::endl;
        return driverFailed;
    }
}

void StreamDriver::open() {
    AppPaths::setRoot(_options.root);
    if (!_options.tracePath.isEmpty()) {
        _plan->setObserver([this](int number, const QString& what) {
            const QString line = QStringLiteral("%1\t%2\t%3\n").arg(_step).arg(number - _stepStart).arg(what);
            appendLine(_options.tracePath, line.toUtf8());
        });
    }
    if (_options.killAny > 0) _plan->killBefore(_options.killAny);
    if (_options.powerCut) {
        _power = std::make_shared<PowerCutFileSystem>(AppPaths::documentsDir(),
                                                      _options.root + QStringLiteral("/durable"));
        _power->setBeforeSync([this](int number) {
            if (_options.cutStep >= 0 && _step == _options.cutStep &&
                number - _stepSyncStart == _options.cutSync)
                ::kill(::getpid(), SIGKILL);
        });
        BoxFileSystem::install(_power);
    }
    auto plan = _plan;
    AppStartup::StoreOpener opener = [plan]() -> QCoro::Task<std::shared_ptr<OfflineStore>> {
        FileSecureStore secure(AppPaths::appSupportDir());
        auto database = co_await OfflineDatabase::open(secure, AppPaths::documentsDir());
        auto boxes = std::make_shared<BoxOfflineStore>(std::move(database));
        co_return std::make_shared<WriteFaultStore>(std::move(boxes), plan);
    };
    // The real start-up path, recovery steps included, on the fault-injecting store.
    auto store = tpos::waitFor(AppStartup::prepareStore(std::move(opener), AppStartup::defaultSteps()));
    // What the program does next, in its order (app_main): file storage, overrides, then the
    // recovery of stopped sales, of stopped invoice adjustments and of stopped inventory adjustments.
    AppStartup::installFileStorage(_container);
    AppStartup::installOverrides(_container, store);
    _container.overrideWith(paymentDeviceServiceProvider,
                            std::static_pointer_cast<PaymentDeviceService>(std::make_shared<LedgerTerminal>(
                                store, LedgerTerminal::ledgerPath(_options.root))));
    recoverSaleCommitsAtStartup(_container);
    recoverInvoiceAdjustmentsAtStartup(_container);
    recoverInventoryAdjustmentsAtStartup(_container);
    _operations = std::make_unique<StreamOperations>(_container);
    if (!_options.receiptPrinter.isEmpty() || !_options.kitchenPrinter.isEmpty()) {
        _operations->printOn(_options.receiptPrinter, _options.kitchenPrinter, _options.receiptsWhenAsked);
        // The program's print run, telling each stage a job passes, so a kill can stop it there.
        PrintRunOptions printing;
        printing.passing = [this](PrintStage stage, const LocalPrintJob& job) { passedInPrint(stage, job); };
        _container.overrideWith(
            printRunProvider, std::make_shared<PrintRun>(store, _container.read(rawPrinterChannelProvider),
                                                         std::make_shared<SystemClock>(), uuidV4, printing));
    }
}

void StreamDriver::passedInPrint(PrintStage stage, const LocalPrintJob& job) {
    const QString name = printStageName(stage);
    _plan->event(QStringLiteral("print ") + name + QLatin1Char(' ') + job.id);
    if (_options.killPrintStage.isEmpty() || name != _options.killPrintStage ||
        !job.id.startsWith(_options.killPrintJob))
        return;
    // No clean-up of any kind, as a kill at a write.
    ::kill(::getpid(), SIGKILL);
    ::pause();
}

void StreamDriver::seed() {
    auto store = _container.read(offlineStoreProvider);
    Json context = streamRegisterContext();
    context["printers"] =
        streamPrinters(_options.receiptPrinter, _options.kitchenPrinter, _options.receiptsWhenAsked);
    tpos::waitFor(store->put(QStringLiteral("bootstrap"), QStringLiteral("active"), context));
    const std::vector<PosProduct> catalogue = streamCatalogue();
    tpos::waitFor(_container.read(localStockRepositoryProvider)
                      ->initializeFromBootstrap(QList<PosProduct>(catalogue.begin(), catalogue.end())));
    const Json cashier = Json::parse(R"({"id": "5", "name": "Sara", "is_active": true, "pin_hash": "seeded",
        "can_void_orders": true, "can_refund": true, "can_manage_inventory": true})");
    tpos::waitFor(_container.read(employeeLocalRepositoryProvider)->save(Employee::fromJson(cashier)));
    tpos::waitFor(_container.read(activeEmployeeProvider)->activate(Employee::fromJson(cashier)));
    const Json terminal = LedgerTerminal::deviceRecord();
    tpos::waitFor(
        store->put(PosPaymentDevice::collection, toQString(terminal["id"].get<std::string>()), terminal));
    tpos::waitFor(store->flush());
    Json seeded = Json::object();
    seeded["seeded"] = true;
    report(std::move(seeded));
}

// A sale reported just before the crash may still sit in the restored cart: the cashier pays it
// again, which must give the same invoice, then the cart is cleared.
void StreamDriver::finishReportedSale() {
    if (!_operations->cartHasLines()) return;
    std::optional<Json> last;
    for (const Json& record : _journal.records()) {
        if (record.contains("step") && record.contains("session")) last = record;
    }
    if (!last || toQString(last->value("session", std::string())) != _operations->cartSession()) return;
    const int index = (*last)["step"].get<int>();
    if (!producesSale(saleStream().at(index))) return;
    _step = index;
    const SaleOutcome again = _operations->pay(saleStream().at(index));
    if (again.invoiceUuid != toQString((*last)["invoice"].get<std::string>())) {
        throw DriverBroken("paying the restored cart again made invoice " + again.invoiceUuid.toStdString() +
                           " besides the reported " + (*last)["invoice"].get<std::string>());
    }
    _operations->finishSale(again);
}

void StreamDriver::runStep(int index) {
    const StreamStep& step = saleStream().at(index);
    Json record = Json::object();
    record["step"] = index;
    auto sell = [&] {
        Json intent = Json::object();
        intent["paying"] = index;
        intent["session"] = _operations->cartSession().value_or(QString());
        report(std::move(intent));
        const SaleOutcome sale = _operations->pay(step);
        record["invoice"] = sale.invoiceUuid;
        record["queue_number"] = sale.queueNumber;
        record["session"] = sale.sessionId;
        record["total"] = sale.totalFils;
        report(record);
        _operations->finishSale(sale);
    };
    auto invoiceOf = [&](int target) {
        for (const Json& earlier : _journal.records()) {
            if (earlier.value("step", -1) == target) return toQString(earlier["invoice"].get<std::string>());
        }
        throw std::logic_error("the journal holds no sale for the step");
    };
    // A sale paid just before the crash whose cart the restart cleared: the cashier finds it among
    // the sales and does not ring it up again.
    if (producesSale(step)) {
        if (auto paid = paidBeforeCrash(index)) {
            record["invoice"] = paid->invoiceUuid;
            record["queue_number"] = paid->queueNumber;
            record["session"] = paid->sessionId;
            record["total"] = paid->totalFils;
            report(record);
            return;
        }
    }
    switch (step.kind) {
    case StepKind::sale:
    case StepKind::checkoutSale:
        _operations->ringUp(step);
        sell();
        return;
    case StepKind::heldSale:
        if (!_operations->cartHasLines()) {
            if (auto held = _operations->heldOrderWithLabel(heldLabel(index))) {
                _operations->resume(*held);
            } else {
                _operations->ringUp(step);
                _operations->hold(heldLabel(index), step);
                _operations->resume(*_operations->heldOrderWithLabel(heldLabel(index)));
            }
        }
        sell();
        return;
    case StepKind::hold: {
        if (!_operations->heldOrderWithLabel(heldLabel(index)) || _operations->cartHasLines()) {
            _operations->ringUp(step);
            _operations->hold(heldLabel(index), step);
        }
        record["held_id"] = *_operations->heldOrderWithLabel(heldLabel(index));
        report(record);
        return;
    }
    case StepKind::resumeAndSell:
        if (!_operations->cartHasLines()) {
            const auto held = _operations->heldOrderWithLabel(heldLabel(step.target));
            if (!held) throw DriverBroken("the held order is gone before it was resumed");
            _operations->resume(*held);
        }
        sell();
        return;
    case StepKind::voidSale: {
        const QString uuid = invoiceOf(step.target);
        _operations->voidInvoice(uuid);
        record["invoice"] = uuid;
        report(record);
        return;
    }
    case StepKind::changeMethod: {
        // Asking again after a crash is harmless: an invoice already paid that way is left as it is.
        const QString uuid = invoiceOf(step.target);
        _operations->changePaymentMethod(uuid, step.method);
        record["invoice"] = uuid;
        report(record);
        return;
    }
    case StepKind::adjustStock: {
        // An adjustment recorded just before the crash is found by its note, not entered twice.
        const QString label = heldLabel(index);
        std::optional<QString> id = _operations->adjustmentWithLabel(label);
        if (!id) id = _operations->adjust(step, label);
        record["adjustment"] = *id;
        report(record);
        return;
    }
    case StepKind::refund: {
        const QString uuid = invoiceOf(step.target);
        Fils before = 0;
        for (const Json& earlier : _journal.records()) {
            if (toQString(earlier.value("refund_of", std::string())) == uuid)
                before += earlier["amount"].get<Fils>();
        }
        const auto stored = _operations->storedInvoice(uuid);
        if (!stored) throw DriverBroken("the refunded invoice is not stored");
        const Fils amount = step.refundFils > 0 ? step.refundFils : stored->totalFils - before;
        // A refund cut short by the crash either took effect or did not; anything else is a fault.
        if (stored->refundedAmountFils == before) {
            _operations->refund(uuid, amount, step.restock);
        } else if (stored->refundedAmountFils != before + amount) {
            throw DriverBroken("the invoice shows " + std::to_string(stored->refundedAmountFils) +
                               " refunded, neither " + std::to_string(before) + " nor " +
                               std::to_string(before + amount));
        }
        record["invoice"] = uuid;
        record["refund_of"] = uuid;
        record["amount"] = amount;
        report(record);
        return;
    }
    }
}

std::optional<SaleOutcome> StreamDriver::paidBeforeCrash(int index) {
    std::optional<QString> session;
    for (const Json& record : _journal.records()) {
        if (record.value("paying", -1) == index) session = toQString(record["session"].get<std::string>());
    }
    if (!session || session->isEmpty()) return std::nullopt;
    // Still in the cart: paying it again must give the recorded invoice.
    if (_operations->cartSession() == session && _operations->cartHasLines()) return std::nullopt;
    return _operations->recordedSale(*session);
}

void StreamDriver::report(Json record) {
    _plan->event(QStringLiteral("report"));
    _journal.append(record);
}

void StreamDriver::copyHome(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!path.endsWith(QStringLiteral(".lock"))) { // a lock belongs to the process holding it
            QFile::copy(path, target);
        }
    }
}

void StreamDriver::snapshot(int index) const {
    if (_options.snapshotDir.isEmpty()) return;
    copyHome(_options.root, _options.snapshotDir + QStringLiteral("/step-%1").arg(index));
}

} // namespace tpos::faults

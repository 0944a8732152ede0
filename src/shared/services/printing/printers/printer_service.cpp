#include "shared/services/printing/printers/printer_service.h"

#include "shared/services/printing/runs/print_job_store.h"
#include "shared/services/printing/runs/print_run.h"

#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/localization/translation_table.h"
#include "core/offline/offline_store.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "core/utils/serial_chain.h"
#include "features/invoices/models/pos_invoice.h"
#include "shared/services/printing/documents/print_job_payloads.h"
#include "shared/services/printing/documents/receipt_values.h"
#include "shared/services/printing/layouts/kitchen_ticket_layout.h"
#include "shared/services/printing/layouts/receipt_layout.h"
#include "shared/services/printing/transport/printer_connection_uri.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace tpos {

namespace {

const QString kLocalPrinters = QStringLiteral("local_printers");
const QString kUnassigned = QStringLiteral("unassigned");
// The dispatch ids of a sale's kitchen tickets: the whole order with its sale, or, for an order the
// kitchen had before, what changed since. Print and hold gives each of its dispatches an id of its own.
constexpr const char* kWholeSaleDispatch = "initial";
constexpr const char* kSaleDispatch = "sale";

QString lineCategory(const Json& line) {
    if (!line.is_object()) return {};
    const auto it = line.find("category_id");
    return it == line.end() ? QString() : JsonRead::asText(*it).value_or(QString());
}

bool printsReceipts(const QString& usage) {
    return usage == QLatin1String("customer") || usage == QLatin1String("both");
}
bool printsKitchenTickets(const QString& usage) {
    return usage == QLatin1String("kitchen") || usage == QLatin1String("both");
}

// The settings every add or change of a printer writes, in the order they are written; the default
// flags are the caller's.
void writeSetupSettings(Json& settings, const PrinterSetup& setup) {
    const QString language = ReceiptSettings::normalizedLanguage(Json(setup.language));
    const double width = std::isfinite(setup.paperWidthMm) ? setup.paperWidthMm : 80.0;
    const double fontScale = std::isfinite(setup.fontScale) ? setup.fontScale : 1.5;
    settings["usage"] = setup.usage;
    settings["paper_size"] = setup.paperSize;
    settings["paper_width_mm"] = std::clamp(width, 48.0, 104.0);
    settings["language"] = language;
    settings["kitchen_language"] = language;
    settings["item_name_mode"] = language;
    settings["font_scale"] = std::clamp(fontScale, 0.85, 2.0);
}

// The language a kitchen printer's own settings give its tickets: its kitchen language; none when it
// names none. Its "language" is its receipts' (the invoice language the selling header switches), so
// it never decides the kitchen's tickets.
std::optional<Json> kitchenLanguageOf(const PosPrinter& printer) {
    const Json& value = ReceiptValues::member(printer.settings(), "kitchen_language");
    if (!value.is_null()) return value;
    return std::nullopt;
}

Json kitchenLanguageOnly(const Json& value) {
    Json settings = Json::object();
    settings["kitchen_language"] = value;
    return settings;
}

Json categoryList(const QStringList& ids) {
    Json list = Json::array();
    for (const QString& id : ids)
        list.push_back(id);
    return list;
}

} // namespace

PrinterService::PrinterService(std::shared_ptr<OfflineStore> store, UuidGenerator uuid,
                               std::shared_ptr<const Clock> clock)
    : _store(std::move(store)), _uuid(std::move(uuid)), _clock(std::move(clock)) {}

SerialChain& PrinterService::jobWriteChain() {
    static SerialChain chain;
    return chain;
}

// ---- Registry ----

std::vector<PosPrinter> PrinterService::printersFromBootstrap(const Json& printers) {
    std::vector<PosPrinter> result;
    if (!printers.is_array()) return result;
    for (const Json& record : printers) {
        if (!record.is_object()) continue;
        PosPrinter printer = PosPrinter::fromJson(record);
        if (printer.isActive() && !printer.name().isEmpty()) result.push_back(std::move(printer));
    }
    return result;
}

QCoro::Task<std::vector<PosPrinter>> PrinterService::localPrinters() {
    const std::vector<Json> records = co_await _store->getAll(kLocalPrinters);
    std::vector<PosPrinter> printers;
    for (const Json& record : records) {
        PosPrinter printer = PosPrinter::fromJson(record);
        if (printer.isActive()) printers.push_back(std::move(printer));
    }
    co_return printers;
}

QCoro::Task<PrinterService::OverlaidPrinters> PrinterService::overlaidPrinters(Json printers) {
    OverlaidPrinters result;
    result.printers = printersFromBootstrap(printers);
    for (PosPrinter& local : co_await localPrinters()) {
        result.localIds.insert(local.id());
        const auto same = std::find_if(result.printers.begin(), result.printers.end(),
                                       [&](const PosPrinter& p) { return p.id() == local.id(); });
        if (same != result.printers.end()) {
            *same = std::move(local);
        } else {
            result.printers.push_back(std::move(local));
        }
    }
    co_return result;
}

QCoro::Task<std::vector<PosPrinter>> PrinterService::availablePrinters(Json printers) {
    co_return (co_await overlaidPrinters(std::move(printers))).printers;
}

QCoro::Task<std::optional<PosPrinter>> PrinterService::printerNow(Json printers, QString id) {
    for (PosPrinter& printer : co_await availablePrinters(std::move(printers)))
        if (printer.id() == id) co_return std::move(printer);
    co_return std::nullopt;
}

std::optional<PosPrinter> PrinterService::defaultPrinter(const std::vector<PosPrinter>& printers,
                                                         const QString& usage) {
    const bool kitchen = usage == QLatin1String("kitchen");
    // A choice made on this device (its star, or the printer added here last for this use) wins
    // over the flags that the register's own printer records carry.
    for (const PosPrinter& printer : printers) {
        if (printer.isSetUpOnThisDevice() && printer.defaultFlag(usage) == true) return printer;
    }
    for (const PosPrinter& printer : printers) {
        if (kitchen ? printer.kitchenDefault() : printer.customerDefault()) return printer;
    }
    for (const PosPrinter& printer : printers) {
        if (printer.isKitchenPrinter() == kitchen) return printer;
    }
    if (!kitchen && !printers.empty()) return printers.front();
    return std::nullopt;
}

void PrinterService::requireSetupPermission() const {
    requireEmployeePermission(_setUpBy, EmployeePermission::accessSettings, setupPermissionRequired,
                              screenKey("settingsPrinterSetupNotAllowed"));
}

QCoro::Task<> PrinterService::setDefaultPrinter(PosPrinter printer, QString usage) {
    requireSetupPermission();
    auto write = writeDefaultPrinter(std::move(printer), std::move(usage));
    co_await std::move(write);
}

QCoro::Task<> PrinterService::writeDefaultPrinter(PosPrinter printer, QString usage) {
    const char* flag = usage == QLatin1String("kitchen") ? "is_default_kitchen" : "is_default_customer";
    std::vector<PosPrinter> stored = co_await localPrinters();
    const auto same = std::find_if(stored.begin(), stored.end(),
                                   [&](const PosPrinter& p) { return p.id() == printer.id(); });
    if (same != stored.end()) {
        *same = printer;
    } else {
        stored.push_back(printer);
    }
    for (const PosPrinter& each : stored) {
        Json settings = each.settings();
        const bool chosen = each.id() == printer.id();
        settings[flag] = chosen;
        if (chosen) {
            if (!settings.contains("source") || settings["source"].is_null())
                settings["source"] = "local_override";
            settings["offline_ready"] = true;
        }
        co_await writeLocalPrinter(each.withSettings(std::move(settings)));
    }
}

QCoro::Task<PosPrinter> PrinterService::saveLocalPrinter(PrinterSetup setup) {
    requireSetupPermission();
    auto adding = addLocalPrinter(std::move(setup));
    co_return co_await std::move(adding);
}

QCoro::Task<PosPrinter> PrinterService::adoptInstalledPrinter(PrinterSetup setup) {
    auto adding = addLocalPrinter(std::move(setup));
    co_return co_await std::move(adding);
}

QCoro::Task<PosPrinter> PrinterService::addLocalPrinter(PrinterSetup setup) {
    const QString name = setup.name.trimmed();
    const QString uri = setup.connectionUri.trimmed();
    if (name.isEmpty())
        throw AppException(QStringLiteral("Printer name is required."), AppExceptionType::validation);
    if (uri.isEmpty()) {
        throw AppException(QStringLiteral("Printer connection is required."), AppExceptionType::validation);
    }
    const auto parsed = PrinterConnectionUri::parse(uri);
    static const QStringList schemes{QStringLiteral("tcp"), QStringLiteral("usb"),
                                     QStringLiteral("bluetooth"), QStringLiteral("bt")};
    if (!parsed || !schemes.contains(parsed->scheme)) {
        throw AppException(QStringLiteral("Unsupported printer connection URI."),
                           AppExceptionType::validation);
    }

    Json settings = Json::object();
    writeSetupSettings(settings, setup);
    // The order in which a new printer's settings are written. A kitchen printer for some
    // categories prints those only: it is not the kitchen printer of the other categories.
    const QString usage = setup.usage.trimmed().toLower();
    Json ordered = Json::object();
    ordered["usage"] = settings["usage"];
    ordered["is_default_customer"] = printsReceipts(usage);
    ordered["is_default_kitchen"] = printsKitchenTickets(usage) && setup.categoryIds.isEmpty();
    ordered["category_ids"] = categoryList(setup.categoryIds);
    ordered["source"] = setup.source;
    ordered["offline_ready"] = true;
    ordered = ReceiptSettings::overlay(std::move(ordered), settings);

    PosPrinter printer(_uuid(), name, setup.printerType, uri, std::move(ordered), true);
    co_await writeLocalPrinter(printer);
    if (printer.customerDefault()) co_await writeDefaultPrinter(printer, QStringLiteral("customer"));
    if (printer.kitchenDefault()) co_await writeDefaultPrinter(printer, QStringLiteral("kitchen"));
    co_return printer;
}

QCoro::Task<PosPrinter> PrinterService::updatePrinterSettings(PosPrinter printer, PrinterSetup setup) {
    requireSetupPermission();
    Json settings = printer.settings();
    const bool local = JsonRead::textOr(settings, {"source"}) == QLatin1String("local");
    writeSetupSettings(settings, setup);
    settings["source"] = local ? "local" : "local_override";
    settings["offline_ready"] = true;
    settings["category_ids"] = categoryList(setup.categoryIds);
    // An edit changes the default choices only where it changes the usage: a use the printer no
    // longer has drops its default, a use it gains makes it the default as adding it would.
    const QString before = printer.setupUsage();
    const QString after = setup.usage.trimmed().toLower();
    const bool gainsReceipts = printsReceipts(after) && !printsReceipts(before);
    const bool gainsKitchen = printsKitchenTickets(after) && !printsKitchenTickets(before);
    if (printsReceipts(before) && !printsReceipts(after)) settings["is_default_customer"] = false;
    if (printsKitchenTickets(before) && !printsKitchenTickets(after)) settings["is_default_kitchen"] = false;
    if (gainsReceipts) settings["is_default_customer"] = true;
    if (gainsKitchen) settings["is_default_kitchen"] = setup.categoryIds.isEmpty();
    if (!printer.isSetUpOnThisDevice()) {
        // The register's own flags came with its record: they are not a choice made on this device,
        // and must not become one now that the record is kept here.
        const std::vector<PosPrinter> stored = co_await localPrinters();
        const auto chosenHereElsewhere = [&](const QString& use) {
            return std::any_of(stored.begin(), stored.end(), [&](const PosPrinter& other) {
                return other.id() != printer.id() && other.isSetUpOnThisDevice() &&
                       other.defaultFlag(use) == true;
            });
        };
        const auto keepRegisterFlag = [&](const char* key, const QString& use, bool gained,
                                          bool impliedByUse) {
            if (gained || !settings.contains(key) || settings[key] != Json(true)) return;
            if (chosenHereElsewhere(use)) {
                settings[key] = false; // the choice made here goes on winning
            } else if (impliedByUse) {
                settings.erase(key); // read from the usage as before, among the register's printers
            }
        };
        keepRegisterFlag("is_default_customer", QStringLiteral("customer"), gainsReceipts,
                         printsReceipts(after));
        keepRegisterFlag("is_default_kitchen", QStringLiteral("kitchen"), gainsKitchen,
                         printsKitchenTickets(after));
    }
    PosPrinter updated(printer.id(), setup.name.trimmed(), setup.printerType, setup.connectionUri.trimmed(),
                       std::move(settings), printer.isActive());
    co_await writeLocalPrinter(updated);
    if (gainsReceipts) co_await writeDefaultPrinter(updated, QStringLiteral("customer"));
    if (gainsKitchen && setup.categoryIds.isEmpty())
        co_await writeDefaultPrinter(updated, QStringLiteral("kitchen"));
    co_return updated;
}

QCoro::Task<PosPrinter> PrinterService::overrideReceiptLanguage(PosPrinter printer, QString language) {
    Json settings = printer.settings().is_object() ? printer.settings() : Json::object();
    const std::string code = language.toStdString();
    settings["language"] = code;
    settings["item_name_mode"] = code;
    settings["source"] = "local_override";
    settings["offline_ready"] = true;
    PosPrinter updated = printer.withSettings(std::move(settings));
    co_await writeLocalPrinter(updated);
    co_return updated;
}

QCoro::Task<> PrinterService::deleteLocalPrinter(QString id) {
    requireSetupPermission();
    co_await _store->remove(kLocalPrinters, id);
}

QCoro::Task<> PrinterService::writeLocalPrinter(PosPrinter printer) {
    co_await _store->put(kLocalPrinters, printer.id(), printer.toJson());
}

QCoro::Task<ReceiptContext> PrinterService::receiptContext() {
    co_return co_await ReceiptSettings::load(*_store);
}

QString PrinterService::receiptLanguage(const PosPrinter& printer, const Json& storeSettings) {
    // Overlaid as a receipt job's settings are, so a language the printer writes as null wins too.
    return ReceiptLayout::documentLanguage(ReceiptSettings::overlay(storeSettings, printer.settings()));
}

bool PrinterService::namesKitchenLanguage(const PosPrinter& printer) {
    return kitchenLanguageOf(printer).has_value();
}

Json PrinterService::kitchenLanguageSetting(const PosPrinter& printer, const Json& storeSettings) {
    if (const std::optional<Json> own = kitchenLanguageOf(printer)) return *own;
    return ReceiptValues::member(storeSettings, "kitchen_language");
}

QString PrinterService::kitchenLanguage(const PosPrinter& printer, const Json& storeSettings) {
    return KitchenTicketLayout::documentLanguage(
        kitchenLanguageOnly(kitchenLanguageSetting(printer, storeSettings)));
}

// ---- Producers ----

LocalPrintJob PrinterService::newJob(QString id, QString type, std::optional<QString> reference,
                                     const std::optional<PosPrinter>& printer, Json payload,
                                     int copies) const {
    LocalPrintJob job;
    job.id = std::move(id);
    job.type = std::move(type);
    job.invoiceReference = std::move(reference);
    if (printer) job.printerId = printer->id();
    job.payload = std::move(payload);
    job.createdAt = now();
    job.copyCount = copies;
    return job;
}

QCoro::Task<LocalPrintJob> PrinterService::storeJob(LocalPrintJob job, Write write) {
    // Written through the job store, so the print run's status index sees the new job.
    auto jobs = std::make_shared<PrintJobStore>(_store, _clock);
    if (write == Write::plain) {
        co_await jobs->put(job);
        co_return job;
    }
    // The task is made outside the co_await: GCC 12 destroys a capturing closure made inside a
    // co_await expression twice.
    QCoro::Task<LocalPrintJob> written = jobWriteChain().run([jobs, job]() -> QCoro::Task<LocalPrintJob> {
        if (std::optional<LocalPrintJob> existing = co_await jobs->find(job.id)) co_return *existing;
        co_await jobs->put(job);
        co_return job;
    });
    co_return co_await std::move(written);
}

QCoro::Task<PrinterService::CustomerPrint> PrinterService::customerPrint(Json printers) {
    CustomerPrint print;
    print.available = co_await availablePrinters(std::move(printers));
    print.printer = defaultPrinter(print.available, QStringLiteral("customer"));
    print.context = co_await receiptContext();
    print.settings = ReceiptSettings::withPrinter(print.context.settings,
                                                  print.printer ? print.printer->settings() : Json::object());
    co_return print;
}

bool PrinterService::withoutPrinter(const LocalPrintJob& receipt) {
    return receipt.id.startsWith(QStringLiteral("receipt:")) &&
           receipt.id.endsWith(QLatin1Char(':') + kUnassigned);
}

QCoro::Task<std::optional<LocalPrintJob>> PrinterService::storedSaleReceipt(QString invoiceUuid) {
    PrintJobStore stored(_store, _clock);
    std::optional<LocalPrintJob> onAPrinter;
    std::optional<LocalPrintJob> withNone;
    for (LocalPrintJob& receipt :
         co_await stored.withIdPrefix(QStringLiteral("receipt:") + invoiceUuid + QLatin1Char(':'))) {
        // Oldest first: the one asked for last wins.
        if (withoutPrinter(receipt))
            withNone = std::move(receipt);
        else
            onAPrinter = std::move(receipt);
    }
    if (onAPrinter) co_return onAPrinter;
    // A sale whose receipt could not be queued may have had it printed by hand since (a reprint):
    // the customer has it, so it stands for the receipt.
    std::optional<LocalPrintJob> byHand;
    for (LocalPrintJob& reprint :
         co_await stored.withIdPrefix(QStringLiteral("reprint:") + invoiceUuid + QLatin1Char(':')))
        if (reprint.status != LocalPrintJobStatus::cancelled) byHand = std::move(reprint);
    if (byHand) co_return byHand;
    co_return withNone;
}

QCoro::Task<StoredSaleJobs> PrinterService::saleJobs(QString invoiceUuid) {
    StoredSaleJobs jobs;
    jobs.receipt = co_await storedSaleReceipt(invoiceUuid);
    PrintJobStore stored(_store, _clock);
    jobs.kitchen = co_await stored.withIdPrefix(QStringLiteral("kitchen:") + invoiceUuid + QLatin1Char(':'));
    co_return jobs;
}

QCoro::Task<SalePrintJobs> PrinterService::enqueueSale(Json printers, PrintableInvoice invoice,
                                                       OwedKitchenLines kitchen) {
    const CustomerPrint print = co_await customerPrint(std::move(printers));
    const QString uuid = invoice.localOfflineUuid();
    const QString id = QStringLiteral("receipt:") + uuid + QLatin1Char(':') +
                       (print.printer ? print.printer->id() : kUnassigned);
    SalePrintJobs jobs;
    // Asking again finds the sale's receipt on whatever printer it was queued for, not only on the
    // printer that would take it now: a printer changed since does not get a second one. One queued
    // with no printer never prints, so a printer set up since gets its own.
    std::optional<LocalPrintJob> stored = co_await storedSaleReceipt(uuid);
    if (stored && !(print.printer && withoutPrinter(*stored))) {
        jobs.receipt = std::move(*stored);
    } else {
        jobs.receipt = co_await storeJob(
            newJob(id, QStringLiteral("receipt"), uuid, print.printer,
                   PrintJobPayloads::receiptJob(invoice, print.context, print.settings, print.printer),
                   ReceiptSettings::copies(print.settings)),
            Write::ifAbsent);
    }
    if (ReceiptSettings::flag(print.settings, "print_kitchen_ticket") &&
        kitchen.owed() != OwedKitchenLines::Owed::nothing) {
        KitchenDispatch dispatch;
        dispatch.receiptSettings = print.settings;
        if (kitchen.owed() == OwedKitchenLines::Owed::theseLines) {
            // The kitchen has the rest of the order already: only what changed since, as an addition,
            // under an id of its own so that asking again queues nothing new.
            dispatch.lines = kitchen.lines();
            dispatch.dispatchId = QString::fromLatin1(kSaleDispatch);
            dispatch.addition = true;
        }
        try {
            jobs.kitchen = co_await enqueueKitchenTickets(invoice, print.available, dispatch);
        } catch (...) {
            jobs.kitchenFailure = std::current_exception(); // the receipt stays queued
        }
    }
    co_return jobs;
}

QCoro::Task<LocalPrintJob> PrinterService::enqueueReceipt(Json printers, PrintableInvoice invoice,
                                                          OwedKitchenLines kitchen) {
    auto enqueueing = enqueueSale(std::move(printers), std::move(invoice), std::move(kitchen));
    const SalePrintJobs jobs = co_await std::move(enqueueing);
    if (jobs.kitchenFailure) std::rethrow_exception(jobs.kitchenFailure);
    co_return jobs.receipt;
}

QCoro::Task<LocalPrintJob> PrinterService::enqueueReceipt(Json printers, const PosInvoice& invoice,
                                                          OwedKitchenLines kitchen) {
    // Not a coroutine: the invoice is frozen into its printable form before returning.
    return enqueueReceipt(std::move(printers),
                          PrintableInvoice(invoice.toJson(), invoice.displayOrderNumber()),
                          std::move(kitchen));
}

QCoro::Task<std::vector<LocalPrintJob>>
PrinterService::enqueueKitchenTickets(PrintableInvoice invoice, std::vector<PosPrinter> printers,
                                      KitchenDispatch dispatch) {
    std::vector<PosPrinter> kitchen;
    for (const PosPrinter& printer : printers) {
        if (printer.isKitchenPrinter()) kitchen.push_back(printer);
    }
    std::vector<LocalPrintJob> jobs;
    if (kitchen.empty()) co_return jobs;

    Json settings;
    if (dispatch.receiptSettings) {
        settings = *dispatch.receiptSettings;
    } else {
        settings = (co_await receiptContext()).settings;
    }
    const PosPrinter fallback = *defaultPrinter(kitchen, QStringLiteral("kitchen"));
    const Json lines = dispatch.lines ? *dispatch.lines : invoice.lines();

    // Groups by printer, in the order they were first made; a category two printers claim
    // prints on both, a line no printer claims goes to the kitchen default.
    std::vector<std::pair<PosPrinter, Json>> groups;
    const auto addTo = [&groups](const PosPrinter& printer, const Json& line) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.first.id() == printer.id(); });
        if (group == groups.end()) group = groups.insert(groups.end(), {printer, Json::array()});
        group->second.push_back(line);
    };
    for (const Json& line : lines.is_array() ? lines : Json::array()) {
        const QString category = lineCategory(line);
        bool routed = false;
        for (const PosPrinter& printer : kitchen) {
            if (!category.isEmpty() && printer.categoryIds().count(category)) {
                addTo(printer, line);
                routed = true;
            }
        }
        if (!routed) addTo(fallback, line);
    }

    const QString uuid = invoice.localOfflineUuid();
    const QString dispatchId = dispatch.dispatchId.value_or(QString::fromLatin1(kWholeSaleDispatch));
    const QString prefix =
        QStringLiteral("kitchen:") + uuid + QLatin1Char(':') + dispatchId + QLatin1Char(':');
    // This dispatch's tickets stored before, on whatever printer each was queued for. A line one of
    // them took to a printer that would not get it now (a kitchen printer replaced, or no longer
    // printing the line's category) is in the kitchen already: no other printer gets it again. A
    // printer that would get it now and has no ticket yet (a stop came between two tickets) does.
    PrintJobStore storedJobs(_store, _clock);
    const std::vector<LocalPrintJob> before = co_await storedJobs.withIdPrefix(prefix);
    std::set<QString> ticketed;
    Json inTheKitchen = Json::array();
    const auto carries = [](const Json& list, const Json& line) {
        return std::find(list.begin(), list.end(), line) != list.end();
    };
    for (const LocalPrintJob& ticket : before) {
        const QString printerId = ticket.printerId.value_or(ticket.id.mid(prefix.size()));
        ticketed.insert(printerId);
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [&](const auto& g) { return g.first.id() == printerId; });
        const Json& items = ReceiptValues::member(ReceiptValues::member(ticket.payload, "ticket"), "items");
        if (!items.is_array()) continue;
        for (const Json& line : items)
            if (group == groups.end() || !carries(group->second, line)) inTheKitchen.push_back(line);
    }
    // The store's own settings, for a printer that names no language: the settings above may carry
    // the receipt printer's, which is that printer's choice, not this one's. Read once, and only then.
    std::optional<Json> storeSettings;
    for (auto& [printer, groupLines] : groups) {
        if (!ticketed.contains(printer.id()) && !inTheKitchen.empty()) {
            Json owed = Json::array();
            for (const Json& line : groupLines)
                if (!carries(inTheKitchen, line)) owed.push_back(line);
            if (owed.empty()) continue;
            groupLines = std::move(owed);
        }
        Json ticketSettings = ReceiptSettings::withPrinter(settings, printer.settings());
        if (!namesKitchenLanguage(printer) && !storeSettings)
            storeSettings = (co_await receiptContext()).settings;
        ticketSettings["kitchen_language"] =
            kitchenLanguageSetting(printer, storeSettings ? *storeSettings : Json::object());
        const QString id = QStringLiteral("kitchen:") + uuid + QLatin1Char(':') + dispatchId +
                           QLatin1Char(':') + printer.id();
        const Json payload = PrintJobPayloads::kitchenTicketJob(
            printer, ticketSettings, PrintJobPayloads::kitchenTicket(invoice, groupLines, dispatch.addition));
        jobs.push_back(co_await storeJob(
            newJob(id, QStringLiteral("kitchen_ticket"), uuid, printer, payload, 1), Write::ifAbsent));
    }
    // The dispatch's tickets on printers that get none of it now are its paper all the same.
    for (const LocalPrintJob& ticket : before) {
        const bool listed = std::any_of(jobs.begin(), jobs.end(),
                                        [&](const LocalPrintJob& job) { return job.id == ticket.id; });
        if (!listed) jobs.push_back(ticket);
    }
    co_return jobs;
}

bool PrinterService::isOpenOrderTicket(const LocalPrintJob& job) {
    if (job.type != QLatin1String("kitchen_ticket")) return false;
    // "kitchen:" + order + ":" + dispatch + ":" + printer.
    const QStringList parts = job.id.split(QLatin1Char(':'));
    if (parts.size() < 4 || parts[0] != QLatin1String("kitchen") || parts[2].isEmpty()) return false;
    return parts[2] != QLatin1String(kWholeSaleDispatch) && parts[2] != QLatin1String(kSaleDispatch);
}

QCoro::Task<LocalPrintJob> PrinterService::enqueueOpenOrderReceipt(Json printers, PrintableInvoice invoice) {
    CustomerPrint print = co_await customerPrint(std::move(printers));
    print.settings["show_payment_details"] = false;
    print.settings["print_kitchen_ticket"] = false;
    const QString uuid = invoice.localOfflineUuid();
    const QString id = QStringLiteral("open-order:") + uuid + QLatin1Char(':') +
                       (print.printer ? print.printer->id() : kUnassigned);
    co_return co_await storeJob(
        newJob(id, QStringLiteral("receipt"), uuid, print.printer,
               PrintJobPayloads::openOrderJob(invoice, print.context, print.settings, print.printer),
               ReceiptSettings::copies(print.settings)),
        Write::ifAbsent);
}

QCoro::Task<LocalPrintJob> PrinterService::enqueueReprint(Json printers, PrintableInvoice invoice) {
    const CustomerPrint print = co_await customerPrint(std::move(printers));
    const QString uuid = invoice.localOfflineUuid();
    if (print.printer) {
        // The customer never had the receipt (it waits for a print by hand, or its printer was off):
        // the reprint is that receipt, so it does not come out later as well.
        if (std::optional<LocalPrintJob> original = co_await unprintedReceipt(uuid, print.printer->id()))
            co_return *original;
        // Queued for a printer that no longer takes the receipts (changed since) and not printed there:
        // taken back, and the receipt is queued for this printer, so the customer gets it once.
        if (co_await tookBackReceiptQueuedElsewhere(uuid, print.printer->id())) {
            co_return co_await storeJob(
                newJob(QStringLiteral("receipt:") + uuid + QLatin1Char(':') + print.printer->id(),
                       QStringLiteral("receipt"), uuid, print.printer,
                       PrintJobPayloads::receiptJob(invoice, print.context, print.settings, print.printer),
                       ReceiptSettings::copies(print.settings)),
                Write::ifAbsent);
        }
    }
    const QString id = QStringLiteral("reprint:") + uuid + QLatin1Char(':') +
                       (print.printer ? print.printer->id() : kUnassigned) + QLatin1Char(':') + _uuid();
    co_return co_await storeJob(
        newJob(id, QStringLiteral("receipt"), uuid, print.printer,
               PrintJobPayloads::reprintJob(invoice, print.context, print.settings, print.printer),
               ReceiptSettings::copies(print.settings)),
        Write::plain);
}

QCoro::Task<std::optional<LocalPrintJob>> PrinterService::unprintedReceipt(QString invoiceUuid,
                                                                           QString printerId) {
    const QString id = QStringLiteral("receipt:") + invoiceUuid + QLatin1Char(':') + printerId;
    auto jobs = std::make_shared<PrintJobStore>(_store, _clock);
    const auto stillTheReceipt = [](const LocalPrintJob& receipt) {
        // Failed before a byte left: nothing printed, so it is still the receipt to print.
        return receipt.status == LocalPrintJobStatus::failed && !receipt.uncertainResult;
    };
    std::optional<LocalPrintJob> receipt = co_await jobs->find(id);
    if (receipt && receipt->status != LocalPrintJobStatus::pending && stillTheReceipt(*receipt)) {
        // Taken back in the job's own turn, so a run or a cancel in between is not undone.
        auto taking = PrintRun::changeInItsTurn(jobs, id, [stillTheReceipt](LocalPrintJob stored) {
            return stillTheReceipt(stored)
                       ? std::optional<LocalPrintJob>(PrintRun::resetForRetry(std::move(stored)))
                       : std::nullopt;
        });
        co_await std::move(taking);
        receipt = co_await jobs->find(id);
    }
    if (!receipt || receipt->status != LocalPrintJobStatus::pending) co_return std::nullopt;
    co_return receipt;
}

QCoro::Task<bool> PrinterService::tookBackReceiptQueuedElsewhere(QString invoiceUuid, QString printerId) {
    auto jobs = std::make_shared<PrintJobStore>(_store, _clock);
    if (co_await jobs->find(QStringLiteral("receipt:") + invoiceUuid + QLatin1Char(':') + printerId))
        co_return false;
    const std::optional<LocalPrintJob> receipt = co_await storedSaleReceipt(invoiceUuid);
    if (!receipt || !receipt->id.startsWith(QStringLiteral("receipt:")) || withoutPrinter(*receipt))
        co_return false;
    const auto unprinted = [](const LocalPrintJob& job) {
        return job.status == LocalPrintJobStatus::pending ||
               (job.status == LocalPrintJobStatus::failed && !job.uncertainResult);
    };
    if (!unprinted(*receipt)) co_return false;
    // In the job's own turn: a run sending it meanwhile finishes first, and then it is left.
    auto taking = PrintRun::changeInItsTurn(jobs, receipt->id, [unprinted](LocalPrintJob stored) {
        if (!unprinted(stored)) return std::optional<LocalPrintJob>();
        stored.status = LocalPrintJobStatus::cancelled;
        stored.claimToken.reset();
        stored.claimedAt.reset();
        return std::optional<LocalPrintJob>(std::move(stored));
    });
    co_return (co_await std::move(taking)).has_value();
}

QCoro::Task<LocalPrintJob> PrinterService::enqueueShiftReport(Json printers, Json report, QString shiftId) {
    CustomerPrint print = co_await customerPrint(std::move(printers));
    if (!print.printer) {
        throw AppException(TableText{screenKey("printingNoCustomerPrinter")}, AppExceptionType::validation);
    }
    print.settings["open_cash_drawer"] = false;
    const QString id = QStringLiteral("shift-report:") + shiftId + QLatin1Char(':') + print.printer->id() +
                       QLatin1Char(':') + _uuid();
    const Json payload = PrintJobPayloads::shiftReportJob(
        PrintJobPayloads::shiftReport(report, print.context.store,
                                      ReceiptLayout::documentLanguage(print.settings)),
        print.settings, *print.printer);
    co_return co_await storeJob(newJob(id, QStringLiteral("shift_report"), shiftId, print.printer, payload,
                                       ReceiptSettings::copies(print.settings)),
                                Write::plain);
}

QCoro::Task<LocalPrintJob> PrinterService::enqueueTest(PosPrinter printer) {
    const ReceiptContext context = co_await receiptContext();
    const Json settings = ReceiptSettings::withPrinter(context.settings, printer.settings());
    co_return co_await storeJob(newJob(_uuid(), QStringLiteral("test_print"), std::nullopt, printer,
                                       PrintJobPayloads::testJob(printer, settings), 1),
                                Write::plain);
}

QCoro::Task<std::vector<LocalPrintJob>> PrinterService::jobs() {
    const std::vector<Json> records = co_await _store->getAll(LocalPrintJob::collection);
    const UtcTime readAt = now();
    std::vector<LocalPrintJob> result;
    for (const Json& record : records) {
        LocalPrintJob job = LocalPrintJob::fromJson(record, readAt);
        if (!job.id.isEmpty()) result.push_back(std::move(job));
    }
    std::stable_sort(result.begin(), result.end(), [](const LocalPrintJob& a, const LocalPrintJob& b) {
        return a.createdAt > b.createdAt;
    });
    co_return result;
}

QCoro::Task<std::vector<LocalPrintJob>> PrinterService::jobsNewestFirst(std::size_t from, std::size_t count) {
    PrintJobStore jobs(_store, _clock);
    co_return co_await jobs.newestFirst(from, count);
}

QCoro::Task<qsizetype> PrinterService::jobCount() {
    PrintJobStore jobs(_store, _clock);
    co_return co_await jobs.count();
}

QCoro::Task<std::optional<LocalPrintJob>> PrinterService::job(QString id) {
    const std::optional<Json> record = co_await _store->get(LocalPrintJob::collection, id);
    if (!record) co_return std::nullopt;
    LocalPrintJob found = LocalPrintJob::fromJson(*record, now());
    if (found.id.isEmpty()) co_return std::nullopt;
    co_return found;
}

// ---- Print runs ----

void PrinterService::setPrintRunner(PrintRunner runner) {
    _printRunner = std::move(runner);
}

QCoro::Task<int> PrinterService::printPendingJobs(QStringList asked) {
    if (!_printRunner) {
        AppLogger::event(QStringLiteral("print_jobs.no_print_run"));
        co_return 0;
    }
    co_return co_await _printRunner(std::move(asked));
}

void PrinterService::printPendingJobsInBackground(QStringList asked) {
    // The run holds the service while it prints; a service gone before the timer fires prints nothing.
    std::weak_ptr<PrinterService> self = weak_from_this();
    QTimer::singleShot(0, QCoreApplication::instance(), [self, asked] {
        std::shared_ptr<PrinterService> service = self.lock();
        if (!service) return;
        runDetached(QStringLiteral("print_jobs.background_run"),
                    [service, asked]() -> QCoro::Task<> { co_await service->printPendingJobs(asked); });
    });
}

void attachPrintRun(PrinterService& service, ProviderContainer& container) {
    // The print run is read on the first print, not here: start-up installs the service before the
    // providers the run is built from (the raw-printer channel) may be read.
    auto run = std::make_shared<std::shared_ptr<PrintRun>>();
    ProviderContainer* source = &container;
    service.setPrintRunner([run, source](QStringList asked) {
        if (!*run) *run = source->read(printRunProvider);
        return (*run)->printPendingJobs(std::move(asked));
    });
}

const Provider<PrinterService> printerServiceProvider{
    "printerService", [](ProviderContainer& container) {
        auto service = std::make_shared<PrinterService>(container.read(offlineStoreProvider));
        attachPrintRun(*service, container);
        service->setSetUpBy(activeEmployeeSource(container));
        return service;
    }};

} // namespace tpos

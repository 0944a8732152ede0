#include "shared/services/printing/printers/queued_restaurant_order_printer.h"

#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/runs/print_run.h"

#include <stdexcept>

namespace tpos {

const Provider<RestaurantOrderPrinter> restaurantOrderPrinterProvider{
    "restaurantOrderPrinter", [](ProviderContainer& container) -> std::shared_ptr<RestaurantOrderPrinter> {
        return std::make_shared<QueuedRestaurantOrderPrinter>(container.read(printerServiceProvider),
                                                              container.read(printRunProvider));
    }};

namespace {
PrintableInvoice printable(const PosInvoice& order) {
    return PrintableInvoice(order.toJson(), order.displayOrderNumber());
}
} // namespace

QueuedRestaurantOrderPrinter::QueuedRestaurantOrderPrinter(std::shared_ptr<PrinterService> printers,
                                                           std::shared_ptr<PrintRun> run)
    : _printers(std::move(printers)), _run(std::move(run)) {
    if (!_printers) throw std::invalid_argument("QueuedRestaurantOrderPrinter needs a printer service");
}

QCoro::Task<int> QueuedRestaurantOrderPrinter::enqueueKitchenTickets(Json printers, PosInvoice order,
                                                                     Json lines, QString dispatchId,
                                                                     bool addition) {
    const std::vector<PosPrinter> available = co_await _printers->availablePrinters(std::move(printers));
    KitchenDispatch dispatch;
    dispatch.lines = std::move(lines);
    dispatch.dispatchId = std::move(dispatchId);
    dispatch.addition = addition;
    const std::vector<LocalPrintJob> jobs =
        co_await _printers->enqueueKitchenTickets(printable(order), available, std::move(dispatch));
    co_return static_cast<int>(jobs.size());
}

QCoro::Task<bool> QueuedRestaurantOrderPrinter::enqueueOpenOrderReceipt(Json printers, PosInvoice order) {
    const LocalPrintJob job =
        co_await _printers->enqueueOpenOrderReceipt(std::move(printers), printable(order));
    co_return job.printerId.has_value();
}

void QueuedRestaurantOrderPrinter::printPendingInBackground() {
    _printers->printPendingJobsInBackground();
}

QCoro::Task<std::vector<RestaurantOrderPrinter::TicketInDoubt>>
QueuedRestaurantOrderPrinter::ticketsInDoubt(QString order) {
    std::vector<TicketInDoubt> inDoubt;
    if (!_run) co_return inDoubt;
    for (const LocalPrintJob& job : co_await _run->unprintedJobsOf(std::move(order))) {
        if (job.type != QLatin1String("kitchen_ticket") ||
            PrintRun::paperStateOf(job) != PaperState::mayHavePrinted)
            continue;
        inDoubt.push_back({job.id, PrintRunEvents::printerNameOf(job).value_or(QString())});
    }
    co_return inDoubt;
}

QCoro::Task<int> QueuedRestaurantOrderPrinter::sendAgain(std::vector<QString> ticketIds) {
    if (!_run || ticketIds.empty()) co_return 0;
    co_return co_await _run->requeueConfirmed(std::move(ticketIds));
}

} // namespace tpos

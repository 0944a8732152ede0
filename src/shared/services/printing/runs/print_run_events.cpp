#include "shared/services/printing/runs/print_run_events.h"

#include "shared/services/printing/documents/receipt_values.h"

namespace tpos {

std::optional<QString> PrintRunEvents::orderOf(const LocalPrintJob& job) {
    using namespace ReceiptValues;
    if (job.type == QLatin1String("kitchen_ticket"))
        return cleaned(member(member(job.payload, "ticket"), "reference"));
    if (job.type == QLatin1String("receipt")) {
        const Json& receipt = member(job.payload, "receipt");
        if (std::optional<QString> number = cleaned(member(receipt, "invoice_number"))) return number;
        return cleaned(member(receipt, "queue_number"));
    }
    return std::nullopt;
}

std::optional<QString> PrintRunEvents::printerNameOf(const LocalPrintJob& job) {
    using namespace ReceiptValues;
    const Json& printer = member(job.payload, "printer");
    if (!printer.is_object()) return std::nullopt;
    if (std::optional<QString> name = cleaned(member(printer, "name"))) return name;
    return cleaned(member(printer, "connection_uri"));
}

} // namespace tpos

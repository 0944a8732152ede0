#pragma once

#include "features/invoices/models/pos_invoice.h"
#include "shared/services/printing/printers/pos_printer.h"

#include <qcorotask.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tpos {

class PosBootstrapController;
class PrinterService;

// The receipt of a committed invoice as a one-page PDF, drawn the way the customer printer of the
// register reprints it: marked as a copy, with the sale's void or refund (the receipt page and the
// invoice list share it).
class InvoicePdf {
public:
    struct Services {
        std::shared_ptr<PosBootstrapController> context;
        std::shared_ptr<PrinterService> printers;
    };

    // None when the register context is not loaded (nothing to draw with).
    static QCoro::Task<std::optional<QByteArray>> build(Services services, PosInvoice invoice);

    // The default receipt printer among the available ones, as a reprint would choose it. With no
    // printer at all, the built-in 80 mm Arabic printer.
    static PosPrinter choosePrinter(const std::vector<PosPrinter>& available);
    static PosPrinter builtInPrinter();

    // The invoice number, or the local id when it has none.
    static QString numberOf(const PosInvoice& invoice);
    // "invoice-" + the number + ".pdf", cleaned for a file name: the number is server data.
    static QString fileNameOf(const PosInvoice& invoice);
};

} // namespace tpos

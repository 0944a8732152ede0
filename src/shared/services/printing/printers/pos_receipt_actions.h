#pragma once

#include "core/utils/json.h"
#include "core/utils/provider_container.h"
#include "shared/services/printing/runs/local_print_job.h"

#include <qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

namespace tpos {

class PosInvoiceLocalRepository;
class PrinterService;

// The receipt actions of the selling screens' header, without the header: reprinting the newest
// invoice of this terminal, and the language of the customer printer's receipts.
class PosReceiptActions {
public:
    enum class LastInvoicePrint {
        noInvoice,  // nothing has been sold here yet
        printed,    // the reprint job itself completed
        notPrinted, // the reprint job is stored but failed, or is still waiting for a printer
    };
    // How the reprint ended, and its job as stored after the run (none without an invoice).
    struct LastInvoiceReprint {
        LastInvoicePrint outcome = LastInvoicePrint::noInvoice;
        std::optional<LocalPrintJob> job;
    };

    PosReceiptActions(std::shared_ptr<PrinterService> printers,
                      std::shared_ptr<PosInvoiceLocalRepository> invoices);

    // Queues a reprint of the newest local invoice (whatever its status) for the default customer
    // printer among `printers` (the register context's list), runs the print queue and reports how
    // that one job ended: another job completing in the same run says nothing about it.
    QCoro::Task<LastInvoiceReprint> printLastInvoice(Json printers);

    // Whether receipts have a printer to go to: a customer printer among the register's and this
    // device's printers.
    QCoro::Task<bool> hasCustomerPrinter(Json printers);

    // "ar" or "en": the language the receipts of the store (the register context's store record)
    // print in on the default customer printer, as the print path reads it: the printer's own
    // language, else the store's receipt language ("both" reads "ar"; "ar" without a printer).
    QCoro::Task<QString> invoiceLanguage(Json printers, Json store = Json::object());
    // Sets the receipt language of the default customer printer as a local override; none (and
    // nothing written) when the register has no customer printer.
    QCoro::Task<std::optional<QString>> setInvoiceLanguage(Json printers, QString language);

    // "en" for "en" or "english" in any case with blanks around, else "ar".
    static QString normalizedLanguage(const std::optional<QString>& value);

private:
    std::shared_ptr<PrinterService> _printers;
    std::shared_ptr<PosInvoiceLocalRepository> _invoices;
};

extern const Provider<PosReceiptActions> posReceiptActionsProvider;

} // namespace tpos

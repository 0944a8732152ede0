#pragma once

#include "core/utils/json.h"
#include "features/register/models/pos_bootstrap.h"
#include "shared/services/printing/printers/pos_printer.h"
#include "shared/services/printing/runs/local_print_job.h"

#include <qcorotask.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tpos {

class PrinterService;

// The two ways out of the shift details page for a shift's closing report: printed on the
// customer receipt printer through the print queue, or rendered with the same thermal layout into
// a one-page PDF. No widgets: the page shows what these return or throw.
class ShiftReportOutput {
public:
    using ContextReader = std::function<std::optional<PosBootstrap>()>;

    ShiftReportOutput(std::shared_ptr<PrinterService> printers, ContextReader context);

    // Stores one new "shift_report" job for the default customer printer of the register and runs
    // the print queue: none when the job printed, else the job as it stays in the queue (failed, so
    // the page can say whether it prints by itself once the printer is back or may have printed in
    // part). Throws the printer service's error when no customer printer is configured (nothing
    // stored).
    QCoro::Task<std::optional<LocalPrintJob>> print(Json payload, QString shiftId);
    // The PDF of the report for the register's default customer printer, or the built-in 80 mm
    // Arabic preview printer when there is none. Throws AppException with `notReady` when the
    // register context is not loaded.
    QCoro::Task<QByteArray> previewPdf(Json payload, QString notReady);

    static PosPrinter previewPrinter();
    // "shift-" + the whole id + "-closing-report.pdf"; the save dialog cleans it further.
    static QString fileName(const QString& shiftId);

private:
    std::shared_ptr<PrinterService> _printers;
    ContextReader _context;
};

} // namespace tpos

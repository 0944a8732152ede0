#pragma once

#include "shared/services/printing/runs/local_print_job.h"
#include "shared/ui/widgets/screen_texts.h"

#include <QString>
#include <vector>

namespace tpos {

// What the screens say of paper that did not print: the window's warnings when a receipt or kitchen
// ticket fails, the jobs cut off by a stop of the terminal, the question of "Print stuck" and the
// order a row of the print queue belongs to.
class PrintJobTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    // Whether a failed attempt of the job is told to the cashier: receipts and kitchen tickets.
    static bool isCashiersPaper(const LocalPrintJob& job);

    // "The receipt of order 1-00044", "The kitchen ticket" (no order known).
    QString paper(const LocalPrintJob& job) const;
    // "Customer receipt 1-00044", for a list.
    QString listed(const LocalPrintJob& job) const;
    QString listed(const std::vector<LocalPrintJob>& jobs) const;
    // "Order 1-00044"; empty when the job belongs to no order.
    QString order(const LocalPrintJob& job) const;

    // The warning of a failed attempt: it prints by itself once the printer is back, or, when it may
    // have printed, a manager should look at the print queue.
    QString attemptFailed(const LocalPrintJob& job) const;
    // Jobs cut off by a stop of the terminal, with the way to the print queue for who may open it.
    QString leftUnknown(const std::vector<LocalPrintJob>& jobs, bool mayOpenPrintQueue) const;

    QString stuckMayHavePrintedTitle() const { return screen("paperStuckMayHavePrintedTitle"); }
    QString stuckMayHavePrinted(const std::vector<LocalPrintJob>& jobs) const;
    QString stuckSkipUncertain() const { return screen("paperStuckSkipUncertain"); }
    QString checkedPrintAgain() const { return screen("paperCheckedPrintAgain"); }
};

} // namespace tpos

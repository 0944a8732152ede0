#pragma once

#include "shared/services/printing/runs/local_print_job.h"
#include "shared/services/printing/runs/print_failure.h"
#include "shared/ui/widgets/screen_texts.h"

#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace tpos {

// A failure a print job can store (PrintFailure's code) and the row of the translation table that
// says it; the row's fields ("{detail}") are the failure's values.
struct PrintFailureRow {
    const char* code;
    const char* key;
};

// What the screens say of paper that did not print: the window's warnings when a receipt or kitchen
// ticket fails, the jobs cut off by a stop of the terminal, the question of "Print stuck", the order
// a row of the print queue belongs to and why its job failed.
class PrintJobTexts : public ScreenTexts {
public:
    using ScreenTexts::ScreenTexts;

    // One row per code the print path stores (PrintFailure::codes); one table for every screen.
    static std::span<const PrintFailureRow> failureRows();
    // The failure as a sentence in the screen's language: its row with its values, each in its own
    // direction; a code no row knows reads "Printing failed (<code>).".
    QString failure(const PrintFailure& failure) const;
    // Why the job failed; empty when it holds no failure. An older record's text reads as its code.
    QString failure(const LocalPrintJob& job) const;
    // The same, with "It may have printed." when it may have.
    QString failureOf(const LocalPrintJob& job) const;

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

    // A sale start-up finished after the terminal stopped: saved, and its receipt sent to the printer
    // (or, when it could not be queued, to be reprinted; or, when it had gone to the printer before
    // the stop, to be checked on the paper). `order`: the number its paper names.
    QString saleFinishedAtStart(const std::optional<QString>& order, bool receiptQueued,
                                bool receiptSentBeforeStop = false) const;

    QString stuckMayHavePrintedTitle() const { return screen("paperStuckMayHavePrintedTitle"); }
    QString stuckMayHavePrinted(const std::vector<LocalPrintJob>& jobs) const;
    QString stuckSkipUncertain() const { return screen("paperStuckSkipUncertain"); }
    QString checkedPrintAgain() const { return screen("paperCheckedPrintAgain"); }
};

} // namespace tpos

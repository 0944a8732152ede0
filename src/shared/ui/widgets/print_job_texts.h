#pragma once

#include "features/invoices/models/paper_state.h"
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
    // The sentence says by itself that part of the job may be on paper.
    bool saysMayHavePrinted = false;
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

    // The kind of document the job prints: "Customer receipt", "Receipt reprint", "Order copy",
    // "Kitchen ticket", "Shift report", "Test print".
    QString kind(const LocalPrintJob& job) const;
    // The number its paper carries: the order of a receipt or kitchen ticket ("1-00044"), the shift
    // of a shift report ("1003"); none for a test page or when the job names none.
    static std::optional<QString> numberOf(const LocalPrintJob& job);
    // "The receipt of order 1-00044", "The report of shift 1003", "The test page", "The kitchen
    // ticket" (no order known): the job as a sentence names it.
    QString paper(const LocalPrintJob& job) const;
    // Its kind and number, "Customer receipt 1-00044", "Shift report 1003", "Test print": the job
    // as every list names it (the print queue's rows, "Print stuck", the start-up notice).
    QString listed(const LocalPrintJob& job) const;
    QString listed(const std::vector<LocalPrintJob>& jobs) const;

    // The warning of a failed attempt, for every kind of job, by where its paper stands
    // (PrintRun::paperStateOf): it prints by itself once the printer is back; nothing prints it by
    // itself (a receipt printed only when asked), so it is printed from the print queue; or it may
    // have printed (a part of it, or all) and a manager should look at the print queue first, or, a
    // kitchen ticket of an order not paid yet, the kitchen is asked and the order sends it again
    // ("Checked, send again" at its print and hold).
    QString attemptFailed(const LocalPrintJob& job) const;
    // The warnings of these failed jobs, one a line, the first `shown` of them and then "and 3 more".
    QString attemptsFailed(const std::vector<LocalPrintJob>& jobs, int shown) const;
    // Jobs cut off by a stop of the terminal, with the way to the print queue for who may open it.
    QString leftUnknown(const std::vector<LocalPrintJob>& jobs, bool mayOpenPrintQueue) const;

    // A sale start-up finished after the terminal stopped: saved, where its receipt stands (none: a
    // stop cut it off, told on a line of its own), and its kitchen tickets' state when it asks for a
    // look (the kitchen's, told apart from the receipt). `order`: the number its paper names.
    QString saleFinishedAtStart(const std::optional<QString>& order, std::optional<PaperState> receipt,
                                std::optional<PaperState> kitchen = std::nullopt) const;

    QString stuckMayHavePrintedTitle() const { return screen("paperStuckMayHavePrintedTitle"); }
    QString stuckMayHavePrinted(const std::vector<LocalPrintJob>& jobs) const;
    QString stuckSkipUncertain() const { return screen("paperStuckSkipUncertain"); }
    QString checkedPrintAgain() const { return screen("paperCheckedPrintAgain"); }
};

} // namespace tpos

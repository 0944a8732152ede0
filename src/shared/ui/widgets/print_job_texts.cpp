#include "shared/ui/widgets/print_job_texts.h"

#include "core/localization/translation_table.h"
#include "shared/services/printing/documents/receipt_values.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/services/printing/runs/print_run_events.h"
#include "shared/ui/widgets/bidi_text.h"

namespace tpos {

namespace {

// The stored texts are those the print run, its transports and the system's sockets write.
constexpr PrintFailureReason kPrintFailureReasons[] = {
    // A job left printing when the terminal stopped (or found by "Print stuck").
    {"print_result_unknown_after_restart", false, screenKey("paperFailureCutOff")},
    // The job itself: what it was made with.
    {"Printer is not configured for this job.", false, screenKey("paperFailureNoPrinter")},
    {"Printer connection URI is invalid.", false, screenKey("paperFailureBadAddress")},
    {"TCP printer host is missing.", false, screenKey("paperFailureNoHost")},
    {"TCP printer port is invalid.", false, screenKey("paperFailureBadPort")},
    {"Unsupported printer scheme: ", true, screenKey("paperFailureUnsupportedConnection")},
    {nullptr, false, screenKey("lanAddressNotDecimal")},
    {nullptr, false, screenKey("lanAddressNotFourNumbers")},
    {nullptr, false, screenKey("lanAddressOctetOutOfRange")},
    // The network printer: the transport's time limits, then the system's socket errors.
    {"Connecting to the printer timed out.", false, screenKey("paperFailureNoConnection")},
    {"Connection timed out", false, screenKey("paperFailureNoConnection")},
    {"Sending to the printer timed out.", false, screenKey("paperFailureStoppedTaking")},
    {"Socket operation timed out", false, screenKey("paperFailureStoppedTaking")},
    {"Network operation timed out", false, screenKey("paperFailureStoppedTaking")},
    // A printer that took the connection and then stopped taking the job: none of it, or a part.
    {"The printer took none of the job.", false, screenKey("printingPrinterTookNothing")},
    {"The printer stopped taking the job before its end.", false, screenKey("printingPrinterStoppedTaking")},
    {"Connection refused", false, screenKey("paperFailureRefused")},
    {"Host unreachable", false, screenKey("paperFailureUnreachable")},
    {"Network unreachable", false, screenKey("paperFailureUnreachable")},
    {"Host not found", false, screenKey("paperFailureUnreachable")},
    {"The remote host closed the connection", false, screenKey("paperFailureClosed")},
    // A printer installed on this computer, through the host program.
    {"The printer did not answer in time.", false, screenKey("paperFailureNoAnswer")},
    {"The host program's printer channel is not available", true, screenKey("paperFailureNoHostProgram")},
};

} // namespace

std::span<const PrintFailureReason> PrintJobTexts::failureReasons() {
    return kPrintFailureReasons;
}

const PrintFailureReason* PrintJobTexts::reasonFor(const QString& stored) {
    const QString text = stored.trimmed();
    if (text.isEmpty()) return nullptr;
    for (const PrintFailureReason& reason : kPrintFailureReasons) {
        if (!reason.stored) {
            for (const char* language : {"ar", "en"})
                if (text == TranslationTable::screenText(reason.key, QString::fromLatin1(language)))
                    return &reason;
            continue;
        }
        const QString known = QString::fromUtf8(reason.stored);
        if (reason.prefix ? text.startsWith(known) : text == known) return &reason;
    }
    return nullptr;
}

QString PrintJobTexts::failure(const QString& stored) const {
    const QString text = stored.trimmed();
    if (text.isEmpty()) return {};
    const PrintFailureReason* reason = reasonFor(text);
    if (!reason) return screen("paperFailureOther", "{detail}", ownDirectionIsland(text));
    if (!reason->prefix) return screen(reason->key);
    const QString detail = text.mid(static_cast<qsizetype>(qstrlen(reason->stored))).trimmed();
    return screen(reason->key, "{detail}", ownDirectionIsland(detail));
}

QString PrintJobTexts::failureOf(const LocalPrintJob& job) const {
    const QString said = failure(job.lastError.value_or(QString()));
    if (said.isEmpty() || PrintRun::paperStateOf(job) != PaperState::mayHavePrinted) return said;
    return said + QLatin1Char(' ') + screen("paperFailureMayHavePrinted");
}

bool PrintJobTexts::isCashiersPaper(const LocalPrintJob& job) {
    return job.type == QLatin1String("receipt") || job.type == QLatin1String("kitchen_ticket");
}

QString PrintJobTexts::kind(const LocalPrintJob& job) const {
    if (job.type == QLatin1String("kitchen_ticket")) return screen("settingsKitchenTicketJob");
    if (job.type == QLatin1String("test_print")) return screen("settingsPrinterTestPrint");
    if (job.type == QLatin1String("shift_report")) return screen("settingsShiftReportJob");
    // The receipt kinds differ by their id.
    if (job.id.startsWith(QLatin1String("reprint:"))) return screen("settingsReprintJob");
    if (job.id.startsWith(QLatin1String("open-order:"))) return screen("settingsOrderCopyJob");
    return screen("settingsCustomerReceiptJob");
}

std::optional<QString> PrintJobTexts::numberOf(const LocalPrintJob& job) {
    if (job.type == QLatin1String("shift_report"))
        return ReceiptValues::cleaned(
            ReceiptValues::member(ReceiptValues::member(job.payload, "shift_report"), "shift_number"));
    return PrintRunEvents::orderOf(job);
}

QString PrintJobTexts::paper(const LocalPrintJob& job) const {
    const std::optional<QString> number = numberOf(job);
    if (job.type == QLatin1String("test_print")) return screen("paperTestPage");
    if (job.type == QLatin1String("shift_report")) {
        if (!number) return screen("paperShiftReport");
        return screen("paperShiftReportOfShift", "{shift}", leftToRightIsland(*number));
    }
    const bool kitchen = job.type == QLatin1String("kitchen_ticket");
    if (!number) return screen(kitchen ? "paperKitchenTicket" : "paperReceipt");
    return screen(kitchen ? "paperKitchenTicketOfOrder" : "paperReceiptOfOrder", "{order}",
                  leftToRightIsland(*number));
}

QString PrintJobTexts::listed(const LocalPrintJob& job) const {
    const std::optional<QString> number = numberOf(job);
    return number ? kind(job) + QLatin1Char(' ') + leftToRightIsland(*number) : kind(job);
}

QString PrintJobTexts::listed(const std::vector<LocalPrintJob>& jobs) const {
    QStringList items;
    for (const LocalPrintJob& job : jobs)
        items << listed(job);
    return items.join(screen("kitListSeparator"));
}

QString PrintJobTexts::attemptFailed(const LocalPrintJob& job) const {
    const std::optional<QString> printer = PrintRunEvents::printerNameOf(job);
    if (!printer) return screen("paperNoPrinter", "{paper}", paper(job));
    const PaperState state = PrintRun::paperStateOf(job);
    QString text = screen(state == PaperState::mayHavePrinted    ? screenKey("paperMayHavePrinted")
                          : state == PaperState::waitsForSomeone ? screenKey("paperWaitsForPrinter")
                                                                 : screenKey("paperWillPrintWhenBack"),
                          "{paper}", paper(job));
    return text.replace(QStringLiteral("{printer}"), ownDirectionIsland(*printer));
}

QString PrintJobTexts::attemptsFailed(const std::vector<LocalPrintJob>& jobs, int shown) const {
    QStringList lines;
    for (const LocalPrintJob& job : jobs) {
        if (lines.size() == shown) break;
        lines << attemptFailed(job);
    }
    const qsizetype more = static_cast<qsizetype>(jobs.size()) - lines.size();
    if (more > 0) lines << screen("paperAndMore", "{count}", QString::number(more));
    return lines.join(QLatin1Char('\n'));
}

QString PrintJobTexts::leftUnknown(const std::vector<LocalPrintJob>& jobs, bool mayOpenPrintQueue) const {
    return screen("paperLeftUnknown", "{papers}", listed(jobs)) +
           screen(mayOpenPrintQueue ? "paperLeftUnknownOpenQueue" : "paperLeftUnknownAskManager");
}

QString PrintJobTexts::saleFinishedAtStart(const std::optional<QString>& order, PaperState receipt,
                                           std::optional<PaperState> kitchen) const {
    const QString sale = order && !order->trimmed().isEmpty()
                             ? screen("paperOrder", "{order}", leftToRightIsland(order->trimmed()))
                             : screen("paperLastSale");
    const char* receiptKey = screenKey("paperReceiptSentAfterRestart");
    switch (receipt) {
    case PaperState::printsByItself:
    case PaperState::printing: break;
    case PaperState::printed: receiptKey = screenKey("paperReceiptPrintedBeforeStop"); break;
    case PaperState::waitsForSomeone: receiptKey = screenKey("paperReceiptWaitsForSomeone"); break;
    case PaperState::notSentRetrying: receiptKey = screenKey("paperReceiptRetrying"); break;
    case PaperState::mayHavePrinted: receiptKey = screenKey("paperReceiptMayHavePrinted"); break;
    case PaperState::cancelled: receiptKey = screenKey("paperReceiptCancelled"); break;
    }
    QString text = screen("paperSaleFinishedAtStart", "{sale}", sale) + QLatin1Char(' ') + screen(receiptKey);
    // The kitchen is named only where it needs a look: a ticket on its way or printed goes unsaid.
    const char* kitchenKey = nullptr;
    if (kitchen == PaperState::mayHavePrinted) kitchenKey = screenKey("paperKitchenMayHavePrinted");
    if (kitchen == PaperState::notSentRetrying) kitchenKey = screenKey("paperKitchenRetrying");
    if (kitchen == PaperState::waitsForSomeone || kitchen == PaperState::cancelled)
        kitchenKey = screenKey("paperKitchenNotSent");
    if (kitchenKey) text += QLatin1Char(' ') + screen(kitchenKey);
    return text;
}

QString PrintJobTexts::stuckMayHavePrinted(const std::vector<LocalPrintJob>& jobs) const {
    return screen("paperStuckMayHavePrinted", "{papers}", listed(jobs));
}

} // namespace tpos

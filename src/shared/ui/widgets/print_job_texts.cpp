#include "shared/ui/widgets/print_job_texts.h"

#include "core/localization/translation_table.h"
#include "core/utils/lan_address.h"
#include "shared/services/printing/documents/receipt_values.h"
#include "shared/services/printing/printers/printer_service.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/services/printing/runs/print_run_events.h"
#include "shared/ui/widgets/bidi_text.h"

#include <QRegularExpression>

namespace tpos {

namespace {

constexpr PrintFailureRow kPrintFailureRows[] = {
    {PrintFailure::cutOff, screenKey("paperFailureCutOff")},
    {PrintFailure::noPrinter, screenKey("paperFailureNoPrinter")},
    {PrintFailure::addressInvalid, screenKey("paperFailureBadAddress")},
    {PrintFailure::hostMissing, screenKey("paperFailureNoHost")},
    {PrintFailure::portInvalid, screenKey("paperFailureBadPort")},
    {PrintFailure::connectionUnsupported, screenKey("paperFailureUnsupportedConnection")},
    {LanAddress::notDecimal, screenKey("lanAddressNotDecimal")},
    {LanAddress::notFourNumbers, screenKey("lanAddressNotFourNumbers")},
    {LanAddress::octetOutOfRange, screenKey("lanAddressOctetOutOfRange")},
    {LanAddress::nameInvalid, screenKey("lanAddressNameInvalid")},
    {LanAddress::nameTooLong, screenKey("lanAddressNameTooLong")},
    {PrintFailure::connectTimedOut, screenKey("paperFailureNoConnection")},
    {PrintFailure::refused, screenKey("paperFailureRefused")},
    {PrintFailure::unreachable, screenKey("paperFailureUnreachable")},
    {PrintFailure::closed, screenKey("paperFailureClosed")},
    {PrintFailure::connectionFailed, screenKey("paperFailureConnectionFailed")},
    {PrintFailure::tookNothing, screenKey("printingPrinterTookNothing")},
    {PrintFailure::stoppedTaking, screenKey("printingPrinterStoppedTaking"), true},
    {PrintFailure::noAnswer, screenKey("paperFailureNoAnswer")},
    {PrintFailure::hostProgramMissing, screenKey("paperFailureNoHostProgram")},
    {PrintFailure::hostProgramFailed, screenKey("paperFailureHostProgramFailed")},
    {PrintFailure::other, screenKey("paperFailureOther")},
};

} // namespace

std::span<const PrintFailureRow> PrintJobTexts::failureRows() {
    return kPrintFailureRows;
}

QString PrintJobTexts::failure(const PrintFailure& failure) const {
    for (const PrintFailureRow& row : kPrintFailureRows) {
        if (failure.code != QLatin1String(row.code)) continue;
        QString text = screen(row.key);
        if (failure.values.is_object()) {
            for (const auto& [name, value] : failure.values.items()) {
                const QString said =
                    value.is_string() ? toQString(value.get<std::string>()) : jsonText(value);
                text.replace(QLatin1Char('{') + toQString(name) + QLatin1Char('}'), ownDirectionIsland(said));
            }
        }
        // A value an older record did not keep is left out rather than shown as its field.
        static const QRegularExpression field(QStringLiteral("\\{[a-z]+\\}"));
        return text.remove(field);
    }
    return screen("paperFailureOther", "{detail}", ownDirectionIsland(failure.code));
}

QString PrintJobTexts::failure(const LocalPrintJob& job) const {
    const std::optional<PrintFailure> stored = PrintFailure::ofJob(job);
    return stored ? failure(*stored) : QString();
}

QString PrintJobTexts::failureOf(const LocalPrintJob& job) const {
    const std::optional<PrintFailure> stored = PrintFailure::ofJob(job);
    if (!stored) return QString();
    const QString said = failure(*stored);
    if (PrintRun::paperStateOf(job) != PaperState::mayHavePrinted) return said;
    for (const PrintFailureRow& row : kPrintFailureRows)
        if (row.saysMayHavePrinted && stored->code == QLatin1String(row.code)) return said;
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
    if (state == PaperState::mayHavePrinted && PrinterService::isOpenOrderTicket(job)) {
        // The order's own print and hold asks, and sends it again: no manager is needed for that.
        QString text = screen("paperKitchenMayHavePrintedInPart", "{paper}", paper(job));
        return text.replace(QStringLiteral("{printer}"), ownDirectionIsland(*printer))
            .replace(QStringLiteral("{printAndHold}"), screen("restaurantPrintAndHold"))
            .replace(QStringLiteral("{sendAgain}"), screen("restaurantKitchenSendAgain"));
    }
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

QString PrintJobTexts::saleFinishedAtStart(const std::optional<QString>& order,
                                           std::optional<PaperState> receipt,
                                           std::optional<PaperState> kitchen) const {
    const QString sale = order && !order->trimmed().isEmpty()
                             ? screen("paperOrder", "{order}", leftToRightIsland(order->trimmed()))
                             : screen("paperLastSale");
    QString text = screen("paperSaleFinishedAtStart", "{sale}", sale);
    // A receipt a stop cut off is told on a line of its own, with the way to the print queue.
    if (receipt) {
        const char* receiptKey = screenKey("paperReceiptSentAfterRestart");
        switch (*receipt) {
        case PaperState::printsByItself:
        case PaperState::printing: break;
        case PaperState::printed: receiptKey = screenKey("paperReceiptPrintedBeforeStop"); break;
        case PaperState::waitsForSomeone: receiptKey = screenKey("paperReceiptWaitsForSomeone"); break;
        case PaperState::notSentRetrying: receiptKey = screenKey("paperReceiptRetrying"); break;
        case PaperState::mayHavePrinted: receiptKey = screenKey("paperReceiptMayHavePrinted"); break;
        case PaperState::cancelled: receiptKey = screenKey("paperReceiptCancelled"); break;
        }
        text += QLatin1Char(' ') + screen(receiptKey);
    }
    // The kitchen is named only where it needs a look: a ticket on its way or printed goes unsaid. One
    // that did not go out is named as the kitchen knows it, by its kind and order, for the person who
    // tells the kitchen.
    const QString ticket =
        order && !order->trimmed().isEmpty()
            ? screen("paperKitchenTicketOfOrder", "{order}", leftToRightIsland(order->trimmed()))
            : screen("paperKitchenTicket");
    if (kitchen == PaperState::mayHavePrinted)
        text += QLatin1Char(' ') + screen("paperKitchenMayHavePrinted");
    if (kitchen == PaperState::notSentRetrying)
        text += QLatin1Char(' ') + screen("paperKitchenRetrying", "{ticket}", ticket);
    if (kitchen == PaperState::waitsForSomeone || kitchen == PaperState::cancelled)
        text += QLatin1Char(' ') + screen("paperKitchenNotSent", "{ticket}", ticket);
    return text;
}

QString PrintJobTexts::stuckMayHavePrinted(const std::vector<LocalPrintJob>& jobs) const {
    return screen("paperStuckMayHavePrinted", "{papers}", listed(jobs));
}

} // namespace tpos

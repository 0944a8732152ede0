#include "shared/ui/widgets/print_job_texts.h"

#include "core/localization/translation_table.h"
#include "core/utils/lan_address.h"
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
    {PrintFailure::stoppedTaking, screenKey("printingPrinterStoppedTaking")},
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
    const QString said = failure(job);
    if (said.isEmpty() || !job.uncertainResult) return said;
    return said + QLatin1Char(' ') + screen("paperFailureMayHavePrinted");
}

bool PrintJobTexts::isCashiersPaper(const LocalPrintJob& job) {
    return job.type == QLatin1String("receipt") || job.type == QLatin1String("kitchen_ticket");
}

QString PrintJobTexts::paper(const LocalPrintJob& job) const {
    const bool kitchen = job.type == QLatin1String("kitchen_ticket");
    const std::optional<QString> number = PrintRunEvents::orderOf(job);
    if (!number) return screen(kitchen ? "paperKitchenTicket" : "paperReceipt");
    return screen(kitchen ? "paperKitchenTicketOfOrder" : "paperReceiptOfOrder", "{order}",
                  leftToRightIsland(*number));
}

QString PrintJobTexts::listed(const LocalPrintJob& job) const {
    const QString kind = screen(job.type == QLatin1String("kitchen_ticket") ? "settingsKitchenTicketJob"
                                                                            : "settingsCustomerReceiptJob");
    const std::optional<QString> number = PrintRunEvents::orderOf(job);
    return number ? kind + QLatin1Char(' ') + leftToRightIsland(*number) : kind;
}

QString PrintJobTexts::listed(const std::vector<LocalPrintJob>& jobs) const {
    QStringList items;
    for (const LocalPrintJob& job : jobs)
        items << listed(job);
    return items.join(screen("kitListSeparator"));
}

QString PrintJobTexts::order(const LocalPrintJob& job) const {
    const std::optional<QString> number = PrintRunEvents::orderOf(job);
    return number ? screen("paperOrder", "{order}", leftToRightIsland(*number)) : QString();
}

QString PrintJobTexts::attemptFailed(const LocalPrintJob& job) const {
    const std::optional<QString> printer = PrintRunEvents::printerNameOf(job);
    if (!printer) return screen("paperNoPrinter", "{paper}", paper(job));
    QString text =
        screen(job.uncertainResult ? "paperMayHavePrinted" : "paperWillPrintWhenBack", "{paper}", paper(job));
    return text.replace(QStringLiteral("{printer}"), ownDirectionIsland(*printer));
}

QString PrintJobTexts::leftUnknown(const std::vector<LocalPrintJob>& jobs, bool mayOpenPrintQueue) const {
    return screen("paperLeftUnknown", "{papers}", listed(jobs)) +
           screen(mayOpenPrintQueue ? "paperLeftUnknownOpenQueue" : "paperLeftUnknownAskManager");
}

QString PrintJobTexts::saleFinishedAtStart(const std::optional<QString>& order, bool receiptQueued,
                                           bool receiptSentBeforeStop) const {
    const QString sale = order && !order->trimmed().isEmpty()
                             ? screen("paperOrder", "{order}", leftToRightIsland(order->trimmed()))
                             : screen("paperLastSale");
    return screen(receiptQueued           ? screenKey("paperSaleFinishedAtStart")
                  : receiptSentBeforeStop ? screenKey("paperSaleFinishedAtStartReceiptSentBefore")
                                          : screenKey("paperSaleFinishedAtStartNoReceipt"),
                  "{sale}", sale);
}

QString PrintJobTexts::stuckMayHavePrinted(const std::vector<LocalPrintJob>& jobs) const {
    return screen("paperStuckMayHavePrinted", "{papers}", listed(jobs));
}

} // namespace tpos

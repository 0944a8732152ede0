#include "shared/ui/widgets/print_job_texts.h"

#include "shared/services/printing/runs/print_run_events.h"
#include "shared/ui/widgets/bidi_text.h"

namespace tpos {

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

QString PrintJobTexts::stuckMayHavePrinted(const std::vector<LocalPrintJob>& jobs) const {
    return screen("paperStuckMayHavePrinted", "{papers}", listed(jobs));
}

} // namespace tpos

#include "app/print_problem_announcer.h"

#include "shared/services/printing/runs/print_run_events.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/print_job_texts.h"

#include <vector>

namespace tpos {

PrintProblemAnnouncer::PrintProblemAnnouncer(PrintRunEvents* events, QWidget* window,
                                             std::function<bool()> mayOpenPrintQueue)
    : QObject(window), _window(window), _mayOpenPrintQueue(std::move(mayOpenPrintQueue)) {
    connect(events, &PrintRunEvents::attemptFailed, this,
            [this](const LocalPrintJob& job) { attemptFailed(job); });
    connect(events, &PrintRunEvents::leftUnknown, this,
            [this](const QList<LocalPrintJob>& jobs) { leftUnknown(jobs); });
}

void PrintProblemAnnouncer::attemptFailed(const LocalPrintJob& job) {
    if (!PrintJobTexts::isCashiersPaper(job) || _told.contains(job.id)) return;
    _told.insert(job.id);
    say(PrintJobTexts(_window.data()).attemptFailed(job));
}

void PrintProblemAnnouncer::leftUnknown(const QList<LocalPrintJob>& jobs) {
    std::vector<LocalPrintJob> cut;
    for (const LocalPrintJob& job : jobs) {
        if (!PrintJobTexts::isCashiersPaper(job) || _told.contains(job.id)) continue;
        _told.insert(job.id);
        cut.push_back(job);
    }
    if (cut.empty()) return;
    const bool mayOpen = _mayOpenPrintQueue && _mayOpenPrintQueue();
    say(PrintJobTexts(_window.data()).leftUnknown(cut, mayOpen));
}

void PrintProblemAnnouncer::say(const QString& line) {
    if (!_window) return;
    // A warning still on screen is kept, so two printers that are off are both named.
    const AppToast* current = AppToast::current();
    if (!current || _shown.isEmpty() || current->message() != _shown) _lines.clear();
    _lines << line;
    while (_lines.size() > maxLines)
        _lines.removeFirst();
    _shown = _lines.join(QLatin1Char('\n'));
    AppToast::show(_window.data(), _shown, ToastKind::warning);
}

} // namespace tpos

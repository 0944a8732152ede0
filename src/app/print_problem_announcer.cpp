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

void PrintProblemAnnouncer::tell(const QString& line, std::function<void()> shown) {
    say(line, std::move(shown));
}

void PrintProblemAnnouncer::hold() {
    _held = true;
}

void PrintProblemAnnouncer::release() {
    if (!_held) return;
    _held = false;
    std::vector<Waiting> waiting = std::move(_waiting);
    _waiting.clear();
    // The newest lines, as a toast of several keeps them.
    const std::size_t lines = static_cast<std::size_t>(maxLines);
    const std::size_t first = waiting.size() > lines ? waiting.size() - lines : 0;
    for (std::size_t i = first; i < waiting.size(); ++i)
        say(waiting[i].line, std::move(waiting[i].shown));
}

void PrintProblemAnnouncer::say(const QString& line, std::function<void()> shown) {
    if (_held) {
        _waiting.push_back(Waiting{line, std::move(shown)});
        return;
    }
    if (!_window) return;
    // A warning still on screen is kept, so two printers that are off are both named.
    const AppToast* current = AppToast::current();
    if (!current || _shown.isEmpty() || current->message() != _shown) _lines.clear();
    _lines << line;
    while (_lines.size() > maxLines)
        _lines.removeFirst();
    _shown = _lines.join(QLatin1Char('\n'));
    AppToast::show(_window.data(), _shown, ToastKind::warning);
    if (shown) shown();
}

} // namespace tpos

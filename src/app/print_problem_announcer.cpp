#include "app/print_problem_announcer.h"

#include "core/utils/detached_task.h"
#include "shared/services/printing/runs/print_cut_off_notices.h"
#include "shared/services/printing/runs/print_run.h"
#include "shared/services/printing/runs/print_run_events.h"
#include "shared/ui/widgets/app_toast.h"
#include "shared/ui/widgets/notice_board.h"
#include "shared/ui/widgets/print_job_texts.h"

namespace tpos {

PrintProblemAnnouncer::PrintProblemAnnouncer(PrintRunEvents* events, QWidget* window,
                                             std::function<bool()> mayOpenPrintQueue,
                                             std::shared_ptr<PrintCutOffNotices> cutOffs)
    : QObject(window), _window(window), _mayOpenPrintQueue(std::move(mayOpenPrintQueue)),
      _cutOffs(std::move(cutOffs)) {
    connect(events, &PrintRunEvents::attemptFailed, this,
            [this](const LocalPrintJob& job) { attemptFailed(job); });
    connect(events, &PrintRunEvents::leftUnknown, this,
            [this](const QList<LocalPrintJob>& jobs) { leftUnknown(jobs); });
    connect(NoticeBoards::instance(), &NoticeBoards::ready, this, [this](NoticeBoard* board) {
        if (!_window || board->window() != _window->window()) return;
        if (_held)
            releaseTo(board);
        else
            _board = board;
    });
}

void PrintProblemAnnouncer::tellCutOffsNotYetShown() {
    if (!_cutOffs) return;
    QPointer<PrintProblemAnnouncer> self(this);
    std::shared_ptr<PrintCutOffNotices> kept = _cutOffs;
    runDetached(QStringLiteral("print_problems.untold_cut_offs"), [self, kept]() -> QCoro::Task<> {
        const std::vector<LocalPrintJob> untold = co_await kept->untold();
        if (self && !untold.empty()) self->leftUnknown(QList<LocalPrintJob>(untold.begin(), untold.end()));
    });
}

void PrintProblemAnnouncer::attemptFailed(const LocalPrintJob& job) {
    if (!PrintJobTexts::isCashiersPaper(job)) return;
    // Told once, and once more if it then may have printed: a paper told that it prints by itself
    // no longer does once the printer took part of it.
    const bool inDoubt = PrintRun::paperStateOf(job) == PaperState::mayHavePrinted;
    if (inDoubt ? _toldInDoubt.contains(job.id) : _told.contains(job.id)) return;
    _told.insert(job.id);
    if (inDoubt) _toldInDoubt.insert(job.id);
    say(PrintJobTexts(_window.data()).attemptFailed(job), {}, false);
}

void PrintProblemAnnouncer::leftUnknown(const QList<LocalPrintJob>& jobs) {
    std::vector<LocalPrintJob> cut;
    std::vector<QString> nothingToTell;
    for (const LocalPrintJob& job : jobs) {
        if (_toldInDoubt.contains(job.id)) continue; // its line is said, or waits, already
        if (!PrintJobTexts::isCashiersPaper(job)) {
            nothingToTell.push_back(job.id);
            continue;
        }
        _told.insert(job.id);
        _toldInDoubt.insert(job.id);
        cut.push_back(job);
    }
    told(nothingToTell);
    if (cut.empty()) return;
    const bool mayOpen = _mayOpenPrintQueue && _mayOpenPrintQueue();
    std::vector<QString> ids;
    for (const LocalPrintJob& job : cut)
        ids.push_back(job.id);
    QPointer<PrintProblemAnnouncer> self(this);
    say(
        PrintJobTexts(_window.data()).leftUnknown(cut, mayOpen),
        [self, ids] {
            if (self) self->told(ids);
        },
        true);
}

void PrintProblemAnnouncer::told(const std::vector<QString>& cutOffIds) {
    if (!_cutOffs || cutOffIds.empty()) return;
    std::shared_ptr<PrintCutOffNotices> kept = _cutOffs;
    runDetached(QStringLiteral("print_problems.cut_offs_told"), [kept, cutOffIds]() -> QCoro::Task<> {
        for (const QString& id : cutOffIds)
            co_await kept->told(id);
    });
}

void PrintProblemAnnouncer::tell(const QString& line, std::function<void()> shown) {
    say(line, std::move(shown), true);
}

void PrintProblemAnnouncer::hold() {
    _held = true;
}

void PrintProblemAnnouncer::releaseTo(NoticeBoard* board) {
    _board = board;
    release();
}

void PrintProblemAnnouncer::release() {
    if (!_held) return;
    _held = false;
    std::vector<Waiting> waiting = std::move(_waiting);
    _waiting.clear();
    for (Waiting& line : waiting)
        say(line.line, std::move(line.shown), true);
}

void PrintProblemAnnouncer::say(const QString& line, std::function<void()> shown, bool board) {
    if (_held) {
        _waiting.push_back(Waiting{line, std::move(shown)});
        return;
    }
    if (board && _board && _board->isReady()) {
        // Told once the person says they saw it: a stop before that tells it at the next start.
        _board->post(line, std::move(shown));
        return;
    }
    if (!_window) return;
    // A warning still on screen is kept, so two printers that are off are both named.
    const AppToast* current = AppToast::current();
    if (!current || _shown.isEmpty() || current->message() != _shown) {
        _lines.clear();
        _startLines.clear();
    }
    _lines << line;
    _startLines << board;
    // Past maxLines the oldest warnings go; what the start has to say stays, as it counts as told.
    for (qsizetype i = 0; _lines.size() > maxLines && i < _lines.size();) {
        if (_startLines.at(i)) {
            ++i;
            continue;
        }
        _lines.removeAt(i);
        _startLines.removeAt(i);
    }
    _shown = _lines.join(QLatin1Char('\n'));
    AppToast::show(_window.data(), _shown, ToastKind::warning);
    if (shown) shown();
}

} // namespace tpos

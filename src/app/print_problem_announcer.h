#pragma once

#include "shared/services/printing/runs/local_print_job.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tpos {

class NoticeBoard;
class PrintCutOffNotices;
class PrintRunEvents;

// Tells the cashier, wherever they are, of paper that did not print: a receipt or kitchen ticket
// whose attempt failed (it prints by itself once the printer is back; one that may have printed
// asks a manager to look at the print queue, or, the kitchen ticket of an order not paid yet, sends
// the cashier to the kitchen and to the order's print and hold), and jobs cut off by a stop of the
// terminal, with the way to the print queue for who may open it; and what start-up did for a sale
// the stop cut short (`tell`). A warning toast on the window of `window`; a job is told once,
// however often the queue tries it again (once more when it then may have printed: it no longer
// prints by itself), and warnings that follow each other while one is on screen are shown together.
//
// While held (from the start until the screen that holds what the start has to say is ready),
// what there is to say waits; the first ready NoticeBoard of the window (the staff selection's,
// once its list shows) takes it all, in the page's layout, where it stays until the person taps
// "OK" (`releaseTo`). A start that hands over to another page (the sign-in) releases it as toasts
// (`release`). From then on what the start has to say (`tell`, jobs cut off) goes to a ready board
// while there is one, a failed attempt to a toast. The jobs cut off by a stop are kept stored
// (`cutOffs`) until they were seen ("OK" on the board, or a toast shown), those of an earlier start
// that went unseen included.
class PrintProblemAnnouncer : public QObject {
    Q_OBJECT
public:
    // A toast shows at most this many warnings that followed each other, and all the start has to
    // say.
    static constexpr int maxLines = 3;

    PrintProblemAnnouncer(PrintRunEvents* events, QWidget* window, std::function<bool()> mayOpenPrintQueue,
                          std::shared_ptr<PrintCutOffNotices> cutOffs = {});

    // A line of the start's own (a sale it finished), said as the jobs cut off are; `shown` runs once
    // it was seen: on a notice board when the person taps "OK", as a toast when it shows.
    void tell(const QString& line, std::function<void()> shown = {});
    void hold();
    // Tells the jobs cut off by a stop that are kept (`cutOffs`) and were never shown: those an
    // earlier start found and could not show before the terminal stopped again.
    void tellCutOffsNotYetShown();
    // What waits goes to `board`, and what the start has to say goes there from now on.
    void releaseTo(NoticeBoard* board);
    // What waits is shown as toasts.
    void release();
    bool isHeld() const { return _held; }

private:
    void attemptFailed(const LocalPrintJob& job);
    void leftUnknown(const QList<LocalPrintJob>& jobs);
    void told(const std::vector<QString>& cutOffIds);
    // `board`: a line of the start, for the notice board once there is one.
    void say(const QString& line, std::function<void()> shown, bool board);

    struct Waiting {
        QString line;
        std::function<void()> shown;
    };

    QPointer<QWidget> _window;
    std::function<bool()> _mayOpenPrintQueue;
    std::shared_ptr<PrintCutOffNotices> _cutOffs;
    QSet<QString> _told;        // jobs told of
    QSet<QString> _toldInDoubt; // jobs told as ones that may have printed
    QStringList _lines;
    QList<bool> _startLines; // of `_lines`, those the start has to say
    QString _shown;
    bool _held = false;
    std::vector<Waiting> _waiting;
    QPointer<NoticeBoard> _board;
};

} // namespace tpos

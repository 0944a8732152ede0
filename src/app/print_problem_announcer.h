#pragma once

#include "shared/services/printing/runs/local_print_job.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace tpos {

class PrintRunEvents;

// Tells the cashier, wherever they are, of paper that did not print: a receipt or kitchen ticket
// whose attempt failed (it prints by itself once the printer is back; one that may have printed
// asks a manager to look at the print queue), and jobs cut off by a stop of the terminal, with the
// way to the print queue for who may open it; and what start-up did for a sale the stop cut short
// (`tell`). A warning toast on the window of `window`; a job is told once, however often the queue
// tries it again, and warnings that follow each other while one is on screen are shown together.
// While held (the start-up screen shows), what there is to say waits and is shown together on
// release.
class PrintProblemAnnouncer : public QObject {
    Q_OBJECT
public:
    static constexpr int maxLines = 3;

    PrintProblemAnnouncer(PrintRunEvents* events, QWidget* window, std::function<bool()> mayOpenPrintQueue);

    // A line of the terminal's own, said like the warnings; `shown` runs once it is on screen (a
    // line left out because more than `maxLines` waited is not shown).
    void tell(const QString& line, std::function<void()> shown = {});
    void hold();
    void release();
    bool isHeld() const { return _held; }

private:
    void attemptFailed(const LocalPrintJob& job);
    void leftUnknown(const QList<LocalPrintJob>& jobs);
    void say(const QString& line, std::function<void()> shown = {});

    struct Waiting {
        QString line;
        std::function<void()> shown;
    };

    QPointer<QWidget> _window;
    std::function<bool()> _mayOpenPrintQueue;
    QSet<QString> _told;
    QStringList _lines;
    QString _shown;
    bool _held = false;
    std::vector<Waiting> _waiting;
};

} // namespace tpos

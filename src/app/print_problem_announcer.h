#pragma once

#include "shared/services/printing/runs/local_print_job.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>

class QWidget;

namespace tpos {

class PrintRunEvents;

// Tells the cashier, wherever they are, of paper that did not print: a receipt or kitchen ticket
// whose attempt failed (it prints by itself once the printer is back; one that may have printed
// asks a manager to look at the print queue), and jobs cut off by a stop of the terminal, with the
// way to the print queue for who may open it. A warning toast on the window of `window`; a job is
// told once, however often the queue tries it again, and warnings that follow each other while one
// is on screen are shown together.
class PrintProblemAnnouncer : public QObject {
    Q_OBJECT
public:
    static constexpr int maxLines = 3;

    PrintProblemAnnouncer(PrintRunEvents* events, QWidget* window, std::function<bool()> mayOpenPrintQueue);

private:
    void attemptFailed(const LocalPrintJob& job);
    void leftUnknown(const QList<LocalPrintJob>& jobs);
    void say(const QString& line);

    QPointer<QWidget> _window;
    std::function<bool()> _mayOpenPrintQueue;
    QSet<QString> _told;
    QStringList _lines;
    QString _shown;
};

} // namespace tpos

#pragma once

#include <QFrame>
#include <QStringList>
#include <functional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tpos {

class AppButton;

// Where a page shows what the terminal has to tell when it starts (what a stop of the terminal
// left: sales it finished, paper it cut off): the lines in the warning look, in the page's own
// layout so they cover none of its controls, until the person taps "OK". It is as tall as a few
// lines of text at most: more lines scroll, each whole, and the page keeps its room. A page places it where
// its content starts and says when that content shows (`setReady`): the root view hands what it holds for the
// start to the ready board of the page on screen (PrintProblemAnnouncer). Hidden while it holds nothing or
// its page is not ready.
class NoticeBoard : public QFrame {
    Q_OBJECT
public:
    explicit NoticeBoard(QWidget* parent = nullptr);

    // The page's content shows (or no longer does). Who waits for a board hears of it once the page
    // stands in its window (NoticeBoards).
    void setReady(bool ready);
    bool isReady() const { return _ready; }
    // Adds a line at the end; it shows while the board is ready. `seen` runs once the person has
    // said they saw it ("OK"); a board that goes before that never runs it.
    void post(const QString& line, std::function<void()> seen = {});
    const QStringList& lines() const { return _lines; }
    // "OK": the lines go, their `seen` run and the board hides.
    void dismiss();

private:
    void refresh();

    QStringList _lines;
    std::vector<std::function<void()>> _seen;
    bool _ready = false;
    QScrollArea* _linesArea = nullptr; // as tall as a few lines of text; more scroll
    QVBoxLayout* _column = nullptr;
    AppButton* _ok = nullptr;
};

// Where whoever waits for a notice board learns that one became ready (shown, its page's content
// there): one for the process, as the overlay's toast is.
class NoticeBoards : public QObject {
    Q_OBJECT
public:
    static NoticeBoards* instance();

Q_SIGNALS:
    void ready(tpos::NoticeBoard* board);
};

} // namespace tpos

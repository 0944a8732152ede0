#pragma once

#include "features/shift/models/shift_state.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QMouseEvent;
class QToolButton;
class QVBoxLayout;

namespace tpos {

class ShiftRecords;

// A row that runs its action on a tap; without one it does not react.
class ShiftTapRow : public QFrame {
    Q_OBJECT
public:
    ShiftTapRow(std::function<void()> onTap, QWidget* parent);
    bool isTappable() const { return static_cast<bool>(_onTap); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> _onTap;
};

// The small previous / "Page n of m" / next bar under the shift lists. An action given as none
// leaves its button unavailable. The previous chevron points towards the start of the reading
// direction and the button stands at that end.
class ShiftPaginationBar : public QWidget {
    Q_OBJECT
public:
    ShiftPaginationBar(int page, int pages, std::function<void()> previous, std::function<void()> next,
                       QWidget* parent = nullptr);

    QToolButton* previousButton() const { return _previous; }
    QToolButton* nextButton() const { return _next; }
    QLabel* pageLabel() const { return _label; }

private:
    QToolButton* _previous = nullptr;
    QToolButton* _next = nullptr;
    QLabel* _label = nullptr;
};

// Paging of the shift lists: 10 items to a page.
struct ShiftPaging {
    static constexpr int perPage = 10;
    static int pageCount(int items) { return (items + perPage - 1) / perPage; }
    // The page index kept within 0 .. pages - 1 (0 without items).
    static int clamp(int page, int items);
    // [first, end) of the items on `page` (already clamped).
    static std::pair<int, int> slice(int page, int items);
};

// Every shift recorded on this terminal, newest first, ten to a page, in a card: read afresh on
// every build, back to the first page when the revision changes. A row opens the shift's details.
class ShiftHistoryList : public QFrame {
    Q_OBJECT
public:
    enum class State { loading, failed, loaded };

    ShiftHistoryList(std::shared_ptr<ShiftRecords> records, int revision, QWidget* parent = nullptr);

    // A new revision (an open or a close happened) returns to the first page and reads again.
    void setRevision(int revision);
    int revision() const { return _revision; }
    int page() const { return _page; }
    State state() const { return _state; }
    // The shifts of the last read.
    const std::vector<ShiftState>& shifts() const { return _shifts; }
    // Where a tap on a shift goes: "/shift/details/" and the trimmed id percent-encoded; empty
    // when the id is blank (the row does not react).
    static QString detailsPath(const std::optional<QString>& shiftId);

Q_SIGNALS:
    void loaded();

private:
    void reload();
    void render();
    QWidget* buildRow(const ShiftState& shift);

    std::shared_ptr<ShiftRecords> _records;
    int _revision = 0;
    int _page = 0;
    int _generation = 0;
    State _state = State::loading;
    QString _error;
    std::vector<ShiftState> _shifts;
    QVBoxLayout* _column = nullptr;
    QPointer<QWidget> _content;
};

} // namespace tpos

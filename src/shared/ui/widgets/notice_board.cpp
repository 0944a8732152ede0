#include "shared/ui/widgets/notice_board.h"

#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/kit_texts.h"
#include "shared/ui/widgets/page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include <algorithm>

namespace tpos {

namespace {

// The board's lines, as tall as they are up to `shownTextLines` lines of text: more scroll, so a
// start with much to tell neither squeezes its lines into each other nor pushes the page's own
// content out of the window.
class NoticeLinesScroll final : public QScrollArea {
public:
    static constexpr int shownTextLines = 3;

    using QScrollArea::QScrollArea;

    QSize sizeHint() const override {
        const QWidget* lines = widget();
        if (!lines) return QScrollArea::sizeHint();
        const int width = viewport()->width();
        const int whole =
            lines->hasHeightForWidth() ? lines->heightForWidth(width) : lines->sizeHint().height();
        // A line of text as the lines are drawn, in their own font as the theme dresses them (a
        // line is one paragraph: as wide as it likes, it takes one line).
        const QLabel* first = lines->findChild<QLabel*>();
        if (first) first->ensurePolished();
        const int oneLine = first ? first->heightForWidth(1 << 16) : -1;
        const int textLine = oneLine > 0 ? oneLine : fontMetrics().lineSpacing();
        // Three lines of text, of one notice or of two with the room between them.
        const int spacing = lines->layout() ? std::max(lines->layout()->spacing(), 0) : 0;
        const int most = shownTextLines * textLine + spacing;
        return {QScrollArea::sizeHint().width(), std::min(std::max(whole, 0), most)};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    // A line posted, shown or rewrapped changes how tall the board would be (the area watches its
    // lines already, for their size).
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // Wrapped lines are as tall as the width leaves them.
        if (event->size().width() != event->oldSize().width()) updateGeometry();
    }
};

} // namespace

NoticeBoard::NoticeBoard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("NoticeBoard"));
    AppTheme::setSurface(this, AppTheme::Surface::warningNotice);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto* mark = new QLabel(this);
    mark->setPixmap(
        AppIcons::glyph(AppGlyph::warning, AppTheme::color(AppTheme::Tone::warning)).pixmap(22, 22));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* scroll = new NoticeLinesScroll(this);
    scroll->setObjectName(QStringLiteral("NoticeBoardLines"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AppTheme::setSurface(scroll, AppTheme::Surface::transparent);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto* lines = new QWidget(scroll);
    _column = new QVBoxLayout(lines);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(6);
    scroll->setWidget(lines);
    _linesArea = scroll;
    row->addWidget(scroll, 1);
    _ok = new AppButton(
        KitTexts(this).noticeSeen(), [this] { dismiss(); }, AppButtonVariant::warning, AppButtonSize::small,
        this);
    _ok->setObjectName(QStringLiteral("NoticeBoardOk"));
    _ok->setFocusPolicy(Qt::NoFocus);
    row->addWidget(_ok, 0, Qt::AlignVCenter);
    hide();
}

void NoticeBoard::setReady(bool ready) {
    if (_ready == ready) return;
    _ready = ready;
    refresh();
    if (!_ready) return;
    // A page is often told before it is placed in its window: the news waits for that.
    QTimer::singleShot(0, this, [this] {
        if (_ready) emit NoticeBoards::instance()->ready(this);
    });
}

void NoticeBoard::post(const QString& line, std::function<void()> seen) {
    _lines << line;
    if (seen) _seen.push_back(std::move(seen));
    auto* text = new QLabel(line, this);
    text->setObjectName(QStringLiteral("NoticeBoardLine"));
    text->setWordWrap(true);
    AppTheme::setTextRole(text, AppTheme::TextRole::body, AppTheme::Weight::bold);
    AppTheme::setTone(text, AppTheme::Tone::onSurface);
    _column->addWidget(text);
    refresh();
}

void NoticeBoard::dismiss() {
    _lines.clear();
    PageParts::clear(_column);
    refresh();
    for (const std::function<void()>& seen : std::exchange(_seen, {}))
        seen();
}

void NoticeBoard::refresh() {
    _linesArea->updateGeometry();
    setVisible(_ready && !_lines.isEmpty());
}

NoticeBoards* NoticeBoards::instance() {
    static NoticeBoards* boards = new NoticeBoards; // lives as long as the process
    return boards;
}

} // namespace tpos

#include "shared/ui/widgets/notice_board.h"

#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/kit_texts.h"
#include "shared/ui/widgets/page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace tpos {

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
    _column = new QVBoxLayout;
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(6);
    row->addLayout(_column, 1);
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
    setVisible(_ready && !_lines.isEmpty());
}

NoticeBoards* NoticeBoards::instance() {
    static NoticeBoards* boards = new NoticeBoards; // lives as long as the process
    return boards;
}

} // namespace tpos

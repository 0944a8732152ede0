#include "features/shift/presentation/shift_history_list.h"

#include "core/errors/app_exception.h"
#include "core/money/fils_money.h"
#include "features/shift/application/shift_formats.h"
#include "features/shift/application/shift_records.h"
#include "features/shift/presentation/shift_texts.h"
#include "shared/ui/router/page_guard.h"
#include "shared/ui/router/route_paths.h"
#include "shared/ui/router/router_view.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_error.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/app_loading.h"
#include "shared/ui/widgets/bidi_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tpos {

namespace {} // namespace

ShiftTapRow::ShiftTapRow(std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), _onTap(std::move(onTap)) {
    if (_onTap) setCursor(Qt::PointingHandCursor);
}

void ShiftTapRow::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) _onTap();
}

ShiftPaginationBar::ShiftPaginationBar(int page, int pages, std::function<void()> previous,
                                       std::function<void()> next, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ShiftPaginationBar"));
    const ShiftTexts texts(parent ? parent : this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    const bool rtl = (parent ? parent : this)->isRightToLeft();
    const auto button = [this, rtl](const QString& name, const QString& tip, bool towardsStart,
                                    std::function<void()> action) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setToolTip(tip);
        // Towards the start of the reading direction: left in left-to-right, right in right-to-left.
        const bool pointsLeft = towardsStart != rtl;
        b->setIcon(
            AppIcons::glyph(pointsLeft ? AppGlyph::chevronLeft : AppGlyph::chevronRight,
                            AppTheme::color(action ? AppTheme::Tone::primary : AppTheme::Tone::muted)));
        b->setProperty("pointsLeft", pointsLeft);
        b->setIconSize(QSize(20, 20));
        b->setFixedSize(44, 44);
        AppTheme::setShape(b, AppTheme::Shape::pagerButton);
        b->setEnabled(static_cast<bool>(action));
        if (action) connect(b, &QToolButton::clicked, this, std::move(action));
        return b;
    };
    _previous = button(QStringLiteral("ShiftPagePrevious"), texts.pagePrevious(), true, std::move(previous));
    _next = button(QStringLiteral("ShiftPageNext"), texts.pageNext(), false, std::move(next));
    _label = new QLabel(ShiftTexts::fill(texts.pageOfTemplate(), {{"page", QString::number(page + 1)},
                                                                  {"pages", QString::number(pages)}}),
                        this);
    _label->setObjectName(QStringLiteral("ShiftPageLabel"));
    _label->setAlignment(Qt::AlignCenter);
    AppTheme::setWeight(_label, AppTheme::Weight::bold);
    row->addWidget(_previous);
    row->addWidget(_label, 1);
    row->addWidget(_next);
}

int ShiftPaging::clamp(int page, int items) {
    const int pages = pageCount(items);
    if (pages == 0) return 0;
    return std::clamp(page, 0, pages - 1);
}

std::pair<int, int> ShiftPaging::slice(int page, int items) {
    const int first = page * perPage;
    return {std::min(first, items), std::min(first + perPage, items)};
}

ShiftHistoryList::ShiftHistoryList(std::shared_ptr<ShiftRecords> records, int revision, QWidget* parent)
    : QFrame(parent), _records(std::move(records)), _revision(revision) {
    setObjectName(QStringLiteral("ShiftHistoryList"));
    AppTheme::setSurface(this, AppTheme::Surface::listPanel);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    reload();
}

QString ShiftHistoryList::detailsPath(const std::optional<QString>& shiftId) {
    const QString id = shiftId.value_or(QString()).trimmed();
    if (id.isEmpty()) return {};
    return RoutePaths::shiftDetailsOf(id);
}

void ShiftHistoryList::setRevision(int revision) {
    if (revision == _revision) return;
    _revision = revision;
    _page = 0;
    reload();
}

void ShiftHistoryList::reload() {
    const int generation = ++_generation;
    _state = State::loading;
    render();
    [](ShiftHistoryList* self, int generation) -> QCoro::Task<> {
        const PageGuard guard(self);
        std::shared_ptr<ShiftRecords> records = self->_records;
        std::vector<ShiftState> shifts;
        QString error;
        try {
            auto read = records->history();
            shifts = co_await std::move(read);
        } catch (...) {
            error = errorDisplayText(std::current_exception());
        }
        if (!guard || generation != self->_generation) co_return; // gone, or a newer read runs
        self->_error = error;
        self->_state = error.isEmpty() ? State::loaded : State::failed;
        if (error.isEmpty()) self->_shifts = std::move(shifts);
        self->render();
        Q_EMIT self->loaded();
    }(this, generation);
}

void ShiftHistoryList::render() {
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    auto* content = new QWidget(this);
    _content = content;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _column->addWidget(content);
    if (_state == State::loading) {
        auto* loading = new AppLoading({}, content);
        loading->setMinimumHeight(120);
        layout->addWidget(loading);
        return;
    }
    if (_state == State::failed) {
        layout->addWidget(new AppError(_error, {}, content));
        return;
    }
    const ShiftTexts texts(this);
    auto* title = new QLabel(texts.historyTitle(), content);
    title->setObjectName(QStringLiteral("ShiftHistoryTitle"));
    title->setContentsMargins(16, 14, 16, 10);
    AppTheme::setTextRole(title, AppTheme::TextRole::titleMedium);
    layout->addWidget(title);
    const int count = static_cast<int>(_shifts.size());
    if (count == 0) {
        auto* empty = new QLabel(texts.historyEmpty(), content);
        empty->setObjectName(QStringLiteral("ShiftHistoryEmpty"));
        empty->setContentsMargins(16, 8, 16, 18);
        AppTheme::setTone(empty, AppTheme::Tone::secondary);
        layout->addWidget(empty);
        return;
    }
    const int pages = ShiftPaging::pageCount(count);
    const int shown = ShiftPaging::clamp(_page, count);
    const auto [first, end] = ShiftPaging::slice(shown, count);
    for (int i = first; i < end; ++i) {
        if (i > first) {
            auto* line = new QFrame(content);
            line->setFixedHeight(1);
            AppTheme::setSurface(line, AppTheme::Surface::divider);
            layout->addWidget(line);
        }
        layout->addWidget(buildRow(_shifts[static_cast<std::size_t>(i)]));
    }
    if (pages > 1) {
        std::function<void()> previous;
        std::function<void()> next;
        if (shown >= 1)
            previous = [this, shown] {
                _page = shown - 1;
                reload();
            };
        if (shown < pages - 1)
            next = [this, shown] {
                _page = shown + 1;
                reload();
            };
        layout->addWidget(new ShiftPaginationBar(shown, pages, previous, next, content));
    }
}

QWidget* ShiftHistoryList::buildRow(const ShiftState& shift) {
    const ShiftTexts texts(this);
    const QString path = detailsPath(shift.shiftId);
    std::function<void()> open;
    if (!path.isEmpty()) {
        open = [this, path] {
            if (RouterView* router = RouterView::of(this)) router->go(path);
        };
    }
    auto* row = new ShiftTapRow(open, _content);
    row->setObjectName(QStringLiteral("ShiftHistoryRow"));
    row->setProperty("shiftId", shift.shiftId.value_or(QString()));
    row->setMinimumHeight(64);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 16, 10);
    line->setSpacing(12);
    const bool closed = shift.closedAt.has_value();
    auto* icon = new QLabel(row);
    icon->setPixmap(
        AppIcons::glyph(closed ? AppGlyph::checkCircle : AppGlyph::clock,
                        AppTheme::color(closed ? AppTheme::Tone::success : AppTheme::Tone::warning))
            .pixmap(24, 24));
    line->addWidget(icon);
    auto* texts2 = new QVBoxLayout;
    texts2->setSpacing(2);
    auto* title = new QLabel(texts.historyShift() + QLatin1Char(' ') +
                                 leftToRightIsland(ShiftFormats::historyId(shift.shiftId)),
                             row);
    title->setObjectName(QStringLiteral("ShiftHistoryRowTitle"));
    AppTheme::setWeight(title, AppTheme::Weight::heavy);
    texts2->addWidget(title);
    QString times = leftToRightIsland(ShiftFormats::dateTime(shift.openedAt));
    times += closed ? QStringLiteral(" \u2014 ") + leftToRightIsland(ShiftFormats::dateTime(shift.closedAt))
                    : texts.historyStillOpen();
    auto* when = new QLabel(times, row);
    when->setObjectName(QStringLiteral("ShiftHistoryRowTimes"));
    // The times read left to right; the line itself starts at the page's start edge.
    when->setAlignment(Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) |
                       Qt::AlignVCenter);
    AppTheme::setTextRole(when, AppTheme::TextRole::caption);
    AppTheme::setTone(when, AppTheme::Tone::secondary);
    texts2->addWidget(when);
    line->addLayout(texts2, 1);
    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(2);
    auto* opening = new QLabel(texts.money(shift.openingCashFils), row);
    opening->setObjectName(QStringLiteral("ShiftHistoryRowOpening"));
    opening->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    AppTheme::setWeight(opening, AppTheme::Weight::bold);
    amounts->addWidget(opening);
    if (shift.closingCashFils) {
        auto* closing =
            new QLabel(texts.historyClose() + QLatin1Char(' ') + texts.money(*shift.closingCashFils), row);
        closing->setObjectName(QStringLiteral("ShiftHistoryRowClosing"));
        closing->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        AppTheme::setTextRole(closing, AppTheme::TextRole::caption);
        AppTheme::setTone(closing, AppTheme::Tone::secondary);
        amounts->addWidget(closing);
    }
    line->addLayout(amounts);
    auto* chevron = new QLabel(row);
    chevron->setPixmap(AppIcons::glyph(isRightToLeft() ? AppGlyph::chevronLeft : AppGlyph::chevronRight,
                                       AppTheme::color(AppTheme::Tone::muted))
                           .pixmap(18, 18));
    line->addWidget(chevron);
    return row;
}

} // namespace tpos

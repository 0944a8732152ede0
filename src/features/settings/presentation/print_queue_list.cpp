#include "features/settings/presentation/print_queue_list.h"

#include "features/settings/presentation/settings_texts.h"
#include "shared/ui/theme/app_theme.h"
#include "shared/ui/widgets/app_button.h"
#include "shared/ui/widgets/app_icons.h"
#include "shared/ui/widgets/bidi_text.h"
#include "shared/ui/widgets/print_job_texts.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace tpos {

namespace {

constexpr int kQueueGlyphSide = 24;
constexpr int kQueueGap = 12;

// To the second: enough to tell the jobs of one sale apart and to match a job to its paper.
QString queueLocalTime(const UtcTime& time) {
    return time.toLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Where a row's parts lie, laid out left to right (mirrored when drawn on a right-to-left page), and
// its texts: the status badge before the controls, the words between the glyph and the badge, each
// text wrapped to their width, so a row is as tall as its whole sentences.
struct QueueRowLayout {
    QString heading;
    QString details;
    QString failure;
    QString status;
    QFont headingFont;
    QFont detailFont;
    QFont badgeFont;
    QRect glyph;
    QRect badge;
    int wordsLeft = 0;
    int wordsWidth = 0;
    int headingHeight = 0;
    int detailsHeight = 0;
    int failureHeight = 0;

    static constexpr int margin = 10;
    static constexpr int lineGap = 2;
    static constexpr int wrapped = Qt::TextWordWrap;

    int wordsHeight() const {
        return headingHeight + lineGap + detailsHeight + (failure.isEmpty() ? 0 : lineGap + failureHeight);
    }
    int rowHeight() const { return std::max(PrintQueueDelegate::rowHeight, 2 * margin + wordsHeight()); }

    static int heightOf(const QString& text, const QFont& font, int width) {
        if (text.isEmpty()) return 0;
        return QFontMetrics(font)
            .boundingRect(QRect(0, 0, std::max(width, 1), 100000), wrapped, text)
            .height();
    }

    // The row drawn in `row` (its height may still be the least one: only its width counts).
    QueueRowLayout(const LocalPrintJob& job, const QRect& row, const QWidget* widget, const QFont& font)
        : heading(PrintQueueDelegate::headingOf(job, widget)),
          details(PrintQueueDelegate::detailsOf(job, widget)),
          failure(PrintQueueDelegate::failureOf(job, widget)),
          status(PrintQueueDelegate::statusOf(job, widget)),
          headingFont(AppTheme::font(AppTheme::TextRole::body, AppTheme::Weight::bold, font)),
          detailFont(AppTheme::font(AppTheme::TextRole::body, AppTheme::Weight::regular, font)),
          badgeFont(AppTheme::font(AppTheme::TextRole::caption, AppTheme::Weight::heavy, font)) {
        const int side = kQueueGlyphSide;
        glyph = QRect(row.left(), row.center().y() - side / 2, side, side);
        const int controls = static_cast<int>(PrintQueueDelegate::actionsOf(job).size());
        const int end = row.right() + 1 - controls * (PrintQueueDelegate::controlSize + 4);
        const QFontMetrics badgeMetrics(badgeFont);
        const int badgeWidth = badgeMetrics.horizontalAdvance(status) + 24;
        const int badgeHeight = badgeMetrics.height() + 8;
        badge = QRect(end - kQueueGap - badgeWidth, row.center().y() - badgeHeight / 2 + 1, badgeWidth,
                      badgeHeight);
        wordsLeft = glyph.right() + 1 + kQueueGap;
        wordsWidth = std::max(0, badge.left() - kQueueGap - wordsLeft);
        headingHeight = heightOf(heading, headingFont, wordsWidth);
        detailsHeight = heightOf(details, detailFont, wordsWidth);
        failureHeight = heightOf(failure, detailFont, wordsWidth);
    }
};

AppTheme::Tone queueToneOf(LocalPrintJobStatus status) {
    if (status == LocalPrintJobStatus::failed) return AppTheme::Tone::error;
    if (status == LocalPrintJobStatus::completed) return AppTheme::Tone::success;
    return AppTheme::Tone::primary;
}

AppGlyph queueGlyphOf(LocalPrintJobStatus status) {
    if (status == LocalPrintJobStatus::failed) return AppGlyph::errorOutline;
    if (status == LocalPrintJobStatus::completed) return AppGlyph::checkCircle;
    return AppGlyph::printer;
}

// From the end of the row: cancel last, retry or print before it.
int queueSlotOf(const LocalPrintJob& job, PrintQueueAction action) {
    const std::vector<PrintQueueAction> actions = PrintQueueDelegate::actionsOf(job);
    const auto it = std::find(actions.begin(), actions.end(), action);
    if (it == actions.end()) return -1;
    return static_cast<int>(actions.end() - it) - 1;
}

} // namespace

// ---- Model ----

void PrintQueueModel::setJobs(std::vector<LocalPrintJob> jobs) {
    beginResetModel();
    _jobs = std::move(jobs);
    endResetModel();
}

int PrintQueueModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_jobs.size());
}

QVariant PrintQueueModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const LocalPrintJob& job = jobAt(index.row());
    if (role == Qt::DisplayRole) return job.id;
    return {};
}

// ---- Delegate ----

std::vector<PrintQueueAction> PrintQueueDelegate::actionsOf(const LocalPrintJob& job) {
    if (job.status == LocalPrintJobStatus::failed) return {PrintQueueAction::retry, PrintQueueAction::cancel};
    if (job.status == LocalPrintJobStatus::pending && job.type == QLatin1String("receipt"))
        return {PrintQueueAction::print, PrintQueueAction::cancel};
    if (job.status == LocalPrintJobStatus::pending) return {PrintQueueAction::cancel};
    return {};
}

QRect PrintQueueDelegate::actionRect(const QRect& rowRect, const LocalPrintJob& job, PrintQueueAction action,
                                     Qt::LayoutDirection direction) {
    const int slot = queueSlotOf(job, action);
    if (slot < 0) return {};
    const QRect control(rowRect.right() + 1 - (slot + 1) * controlSize - slot * 4,
                        rowRect.center().y() - controlSize / 2 + 1, controlSize, controlSize);
    return QStyle::visualRect(direction, rowRect, control);
}

QString PrintQueueDelegate::titleOf(const LocalPrintJob& job, const QWidget* context) {
    return PrintJobTexts(context).kind(job);
}

QString PrintQueueDelegate::headingOf(const LocalPrintJob& job, const QWidget* context) {
    return PrintJobTexts(context).listed(job);
}

QString PrintQueueDelegate::detailsOf(const LocalPrintJob& job, const QWidget* context) {
    // The time of its last attempt, which its paper (or its failure) came from; before the first, the
    // time it was queued.
    const bool tried = job.lastAttemptAt.has_value();
    return SettingsTexts(context).printAttemptsAt(
        job.attemptCount, leftToRightIsland(queueLocalTime(tried ? *job.lastAttemptAt : job.createdAt)),
        tried);
}

QString PrintQueueDelegate::failureOf(const LocalPrintJob& job, const QWidget* context) {
    return PrintJobTexts(context).failureOf(job);
}

QString PrintQueueDelegate::statusOf(const LocalPrintJob& job, const QWidget* context) {
    const SettingsTexts texts(context);
    switch (job.status) {
    case LocalPrintJobStatus::pending: return texts.printJobPending();
    case LocalPrintJobStatus::printing: return texts.printJobPrinting();
    case LocalPrintJobStatus::failed: return texts.printJobFailed();
    case LocalPrintJobStatus::completed: return texts.printJobCompleted();
    case LocalPrintJobStatus::cancelled: return texts.printJobCancelled();
    }
    return {};
}

int PrintQueueDelegate::rowHeightOf(const LocalPrintJob& job, int width, const QWidget* context,
                                    const QFont& font) {
    return QueueRowLayout(job, QRect(0, 0, width, rowHeight), context, font).rowHeight();
}

QSize PrintQueueDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const PrintQueueModel*>(index.model());
    if (!model || !index.isValid()) return {option.rect.width(), rowHeight};
    return {option.rect.width(),
            rowHeightOf(model->jobAt(index.row()), option.rect.width(), option.widget, option.font)};
}

void PrintQueueDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const auto* model = qobject_cast<const PrintQueueModel*>(index.model());
    if (!model) return;
    const LocalPrintJob& job = model->jobAt(index.row());
    const Qt::LayoutDirection direction = option.direction;
    const QRect row = option.rect;
    const QColor color = AppTheme::color(queueToneOf(job.status));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The texts read in the page's direction: an Arabic sentence ends at the left, its order number
    // after its words.
    painter->setLayoutDirection(direction);
    if (index.row() > 0) {
        painter->setPen(AppTheme::color(AppTheme::Paint::outline));
        painter->drawLine(row.left(), row.top(), row.right(), row.top());
    }

    // Everything is laid out left to right, then mirrored for a right-to-left page.
    const QueueRowLayout layout(job, row, option.widget, option.font);
    const auto visual = [&](const QRect& r) { return QStyle::visualRect(direction, row, r); };
    AppIcons::glyph(queueGlyphOf(job.status), color).paint(painter, visual(layout.glyph));

    // The status badge, before the controls.
    const int badgeHeight = layout.badge.height();
    QColor fill = color;
    fill.setAlphaF(0.12f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(visual(layout.badge), badgeHeight / 2.0, badgeHeight / 2.0);
    painter->setFont(layout.badgeFont);
    painter->setPen(color);
    painter->drawText(visual(layout.badge), Qt::AlignCenter | Qt::TextSingleLine, layout.status);

    for (const PrintQueueAction action : actionsOf(job)) {
        const QRect control = actionRect(row, job, action, direction);
        const AppGlyph shape = action == PrintQueueAction::retry   ? AppGlyph::refresh
                               : action == PrintQueueAction::print ? AppGlyph::printer
                                                                   : AppGlyph::close;
        AppIcons::glyph(shape, AppTheme::color(action == PrintQueueAction::cancel ? AppTheme::Tone::error
                                                                                  : AppTheme::Tone::primary))
            .paint(painter, control.adjusted(11, 11, -11, -11));
    }

    // The kind of document and its number over the attempts and time, and why it failed when it
    // did, at the reading start, each whole: a sentence too long for one line takes the next.
    int top = row.top() + std::max(QueueRowLayout::margin, (row.height() - layout.wordsHeight()) / 2);
    const int alignment = static_cast<int>(QStyle::visualAlignment(direction, Qt::AlignLeading)) |
                          Qt::AlignTop | QueueRowLayout::wrapped;
    const auto draw = [&](const QFont& font, const QString& text, int height) {
        painter->setFont(font);
        painter->drawText(visual(QRect(layout.wordsLeft, top, layout.wordsWidth, height)), alignment, text);
        top += height + QueueRowLayout::lineGap;
    };
    painter->setPen(AppTheme::color(AppTheme::Tone::onSurface));
    draw(layout.headingFont, layout.heading, layout.headingHeight);
    painter->setPen(AppTheme::color(AppTheme::Tone::secondary));
    draw(layout.detailFont, layout.details, layout.detailsHeight);
    if (!layout.failure.isEmpty()) {
        painter->setPen(color);
        draw(layout.detailFont, layout.failure, layout.failureHeight);
    }
    painter->restore();
}

bool PrintQueueDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const auto* queue = qobject_cast<const PrintQueueModel*>(model);
    if (!queue || !index.isValid()) return false;
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const LocalPrintJob& job = queue->jobAt(index.row());
    for (const PrintQueueAction action : actionsOf(job)) {
        if (actionRect(option.rect, job, action, option.direction).contains(at)) {
            emit actionTriggered(index.row(), action);
            return true;
        }
    }
    return false;
}

bool PrintQueueDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* queue = qobject_cast<const PrintQueueModel*>(index.model());
    if (!queue || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const SettingsTexts texts(view);
    const LocalPrintJob& job = queue->jobAt(index.row());
    for (const PrintQueueAction action : actionsOf(job)) {
        if (actionRect(option.rect, job, action, option.direction).contains(event->pos())) {
            QToolTip::showText(event->globalPos(),
                               action == PrintQueueAction::retry   ? texts.retryPrintJob()
                               : action == PrintQueueAction::print ? texts.printPrintJob()
                                                                   : texts.cancelPrintJob(),
                               view);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}

// ---- List ----

PrintQueueList::PrintQueueList(QWidget* parent)
    : QWidget(parent), _model(new PrintQueueModel(this)), _delegate(new PrintQueueDelegate(this)) {
    setObjectName(QStringLiteral("PrintQueueList"));
    const SettingsTexts texts(parent ? parent : this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    _view = new QListView(this);
    _view->setObjectName(QStringLiteral("PrintQueueRows"));
    _view->setModel(_model);
    _view->setItemDelegate(_delegate);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    _view->setFocusPolicy(Qt::NoFocus);
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows grow with their texts, and are laid out again at a new width.
    _view->setUniformItemSizes(false);
    _view->setResizeMode(QListView::Adjust);
    _view->setMouseTracking(true);
    _view->viewport()->setAutoFillBackground(false);
    AppTheme::setSurface(_view, AppTheme::Surface::transparent);
    layout->addWidget(_view);
    connect(_delegate, &PrintQueueDelegate::actionTriggered, this, [this](int row, PrintQueueAction action) {
        if (row < 0 || row >= _model->rowCount()) return;
        const LocalPrintJob job = _model->jobAt(row);
        if (action == PrintQueueAction::retry)
            emit retryRequested(job);
        else if (action == PrintQueueAction::print)
            emit printRequested(job);
        else
            emit cancelRequested(job);
    });

    _pager = new QWidget(this);
    _pager->setObjectName(QStringLiteral("PrintQueuePager"));
    auto* pages = new QHBoxLayout(_pager);
    pages->setContentsMargins(0, 0, 0, 0);
    const bool rtl = texts.isArabic();
    _newer = new AppButton(
        texts.printQueueNewer(), [this] { emit pageRequested(_page - 1); }, AppButtonVariant::soft,
        AppButtonSize::small, rtl ? AppGlyph::chevronRight : AppGlyph::chevronLeft, false, _pager);
    _newer->setObjectName(QStringLiteral("PrintQueueNewer"));
    _older = new AppButton(
        texts.printQueueOlder(), [this] { emit pageRequested(_page + 1); }, AppButtonVariant::soft,
        AppButtonSize::small, rtl ? AppGlyph::chevronLeft : AppGlyph::chevronRight, false, _pager);
    _older->setObjectName(QStringLiteral("PrintQueueOlder"));
    _pageLabel = new QLabel(_pager);
    _pageLabel->setObjectName(QStringLiteral("PrintQueuePageLabel"));
    _pageLabel->setAlignment(Qt::AlignCenter);
    AppTheme::setWeight(_pageLabel, AppTheme::Weight::bold);
    pages->addWidget(_newer);
    pages->addWidget(_pageLabel, 1);
    pages->addWidget(_older);
    layout->addWidget(_pager);
    _pager->hide();
}

int PrintQueueList::pageCount(qsizetype total) {
    return static_cast<int>((std::max<qsizetype>(total, 0) + pageSize - 1) / pageSize);
}

void PrintQueueList::showPage(std::vector<LocalPrintJob> jobs, int page, qsizetype total) {
    _page = page;
    _model->setJobs(std::move(jobs));
    fitRows();
    const int pages = pageCount(total);
    _pager->setVisible(pages >= 2);
    const SettingsTexts texts(this);
    _pageLabel->setText(texts.printQueuePage(QString::number(page + 1), QString::number(std::max(pages, 1))));
    _newer->setAction(page > 0 ? std::function<void()>([this] { emit pageRequested(_page - 1); }) : nullptr);
    _older->setAction(page + 1 < pages ? std::function<void()>([this] { emit pageRequested(_page + 1); })
                                       : nullptr);
}

void PrintQueueList::fitRows() {
    // The viewport follows the view once shown; the view itself is placed at once.
    const int width = _view->contentsRect().width();
    int height = 0;
    for (const LocalPrintJob& job : _model->jobs())
        height += PrintQueueDelegate::rowHeightOf(job, width, _view, _view->font());
    _view->setFixedHeight(height);
}

void PrintQueueList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A row's height follows the width alone: the list growing to fit its rows fits nothing anew.
    if (event->size().width() != event->oldSize().width()) fitRows();
}

QRect PrintQueueList::actionRect(int row, PrintQueueAction action) const {
    if (row < 0 || row >= _model->rowCount()) return {};
    return PrintQueueDelegate::actionRect(_view->visualRect(_model->index(row)), _model->jobAt(row), action,
                                          _view->layoutDirection());
}

} // namespace tpos

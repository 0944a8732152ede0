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
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace tpos {

namespace {

constexpr int kQueueGlyphSide = 24;
constexpr int kQueueGap = 12;

// To the second: enough to tell the jobs of one sale apart and to match a job to its paper.
QString queueCreationTime(const UtcTime& createdAt) {
    return createdAt.toLocal().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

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
    const SettingsTexts texts(context);
    if (job.type == QLatin1String("kitchen_ticket")) return texts.kitchenTicketJob();
    if (job.type == QLatin1String("test_print")) return texts.printerTestPrint();
    if (job.type == QLatin1String("shift_report")) return texts.shiftReportJob();
    // The receipt kinds differ by their id.
    if (job.id.startsWith(QLatin1String("reprint:"))) return texts.reprintJob();
    if (job.id.startsWith(QLatin1String("open-order:"))) return texts.orderCopyJob();
    return texts.customerReceiptJob();
}

QString PrintQueueDelegate::headingOf(const LocalPrintJob& job, const QWidget* context) {
    const QString order = PrintJobTexts(context).order(job);
    return order.isEmpty() ? titleOf(job, context) : titleOf(job, context) + QStringLiteral(" · ") + order;
}

QString PrintQueueDelegate::detailsOf(const LocalPrintJob& job, const QWidget* context) {
    const SettingsTexts texts(context);
    return texts.printAttempts() + QString::number(job.attemptCount) + QStringLiteral(" — ") +
           leftToRightIsland(queueCreationTime(job.createdAt));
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

QSize PrintQueueDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight};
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
    const auto visual = [&](const QRect& r) { return QStyle::visualRect(direction, row, r); };
    const QRect glyph(row.left(), row.center().y() - kQueueGlyphSide / 2, kQueueGlyphSide, kQueueGlyphSide);
    AppIcons::glyph(queueGlyphOf(job.status), color).paint(painter, visual(glyph));

    const std::size_t controls = actionsOf(job).size();
    int end = row.right() + 1 - static_cast<int>(controls) * (controlSize + 4);
    // The status badge, before the controls.
    const QString status = statusOf(job, option.widget);
    const QFont badgeFont = AppTheme::font(AppTheme::TextRole::caption, AppTheme::Weight::heavy, option.font);
    const QFontMetrics badgeMetrics(badgeFont);
    const int badgeWidth = badgeMetrics.horizontalAdvance(status) + 24;
    const int badgeHeight = badgeMetrics.height() + 8;
    const QRect badge(end - kQueueGap - badgeWidth, row.center().y() - badgeHeight / 2 + 1, badgeWidth,
                      badgeHeight);
    QColor fill = color;
    fill.setAlphaF(0.12f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(visual(badge), badgeHeight / 2.0, badgeHeight / 2.0);
    painter->setFont(badgeFont);
    painter->setPen(color);
    painter->drawText(visual(badge), Qt::AlignCenter | Qt::TextSingleLine, status);
    end = badge.left() - kQueueGap;

    for (const PrintQueueAction action : actionsOf(job)) {
        const QRect control = actionRect(row, job, action, direction);
        const AppGlyph shape = action == PrintQueueAction::retry   ? AppGlyph::refresh
                               : action == PrintQueueAction::print ? AppGlyph::printer
                                                                   : AppGlyph::close;
        AppIcons::glyph(shape, AppTheme::color(action == PrintQueueAction::cancel ? AppTheme::Tone::error
                                                                                  : AppTheme::Tone::primary))
            .paint(painter, control.adjusted(11, 11, -11, -11));
    }

    // The kind of document over the attempts and time, and why it failed when it did, at the
    // reading start.
    const int textStart = glyph.right() + 1 + kQueueGap;
    const QRect words(textStart, row.top() + 10, std::max(0, end - textStart), row.height() - 20);
    const QString failure = failureOf(job, option.widget);
    const int lines = failure.isEmpty() ? 2 : 3;
    const auto line = [&](int index) {
        const int top = words.top() + words.height() * index / lines;
        return visual(QRect(words.left(), top, words.width(),
                            words.top() + words.height() * (index + 1) / lines - top));
    };
    const int alignment = static_cast<int>(QStyle::visualAlignment(direction, Qt::AlignLeading));
    const auto draw = [&](const QRect& where, const QFont& font, const QString& text) {
        painter->setFont(font);
        painter->drawText(where, alignment | Qt::AlignVCenter,
                          QFontMetrics(font).elidedText(text, Qt::ElideRight, where.width()));
    };
    painter->setPen(AppTheme::color(AppTheme::Tone::onSurface));
    draw(line(0), AppTheme::font(AppTheme::TextRole::body, AppTheme::Weight::bold, option.font),
         headingOf(job, option.widget));
    const QFont detailFont = AppTheme::font(AppTheme::TextRole::body, AppTheme::Weight::regular, option.font);
    painter->setPen(AppTheme::color(AppTheme::Tone::secondary));
    draw(line(1), detailFont, detailsOf(job, option.widget));
    if (!failure.isEmpty()) {
        painter->setPen(color);
        draw(line(2), detailFont, failure);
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
    _view->setUniformItemSizes(true);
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
    const int rows = static_cast<int>(jobs.size());
    _model->setJobs(std::move(jobs));
    _view->setFixedHeight(rows * PrintQueueDelegate::rowHeight);
    const int pages = pageCount(total);
    _pager->setVisible(pages >= 2);
    const SettingsTexts texts(this);
    _pageLabel->setText(texts.printQueuePage(QString::number(page + 1), QString::number(std::max(pages, 1))));
    _newer->setAction(page > 0 ? std::function<void()>([this] { emit pageRequested(_page - 1); }) : nullptr);
    _older->setAction(page + 1 < pages ? std::function<void()>([this] { emit pageRequested(_page + 1); })
                                       : nullptr);
}

QRect PrintQueueList::actionRect(int row, PrintQueueAction action) const {
    if (row < 0 || row >= _model->rowCount()) return {};
    return PrintQueueDelegate::actionRect(_view->visualRect(_model->index(row)), _model->jobAt(row), action,
                                          _view->layoutDirection());
}

} // namespace tpos

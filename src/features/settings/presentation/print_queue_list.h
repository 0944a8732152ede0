#pragma once

#include "shared/services/printing/runs/local_print_job.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <vector>

class QLabel;
class QListView;

namespace tpos {

class AppButton;

// What a row of the print queue offers: a failed job is retried or cancelled, a waiting one
// cancelled, and a waiting receipt (receipts printed by hand wait for this) printed.
enum class PrintQueueAction { retry, print, cancel };

// One page of the print queue, newest first.
class PrintQueueModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setJobs(std::vector<LocalPrintJob> jobs);
    const std::vector<LocalPrintJob>& jobs() const { return _jobs; }
    const LocalPrintJob& jobAt(int row) const { return _jobs.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    // The job's id (display); the delegate draws the rest from the job itself.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<LocalPrintJob> _jobs;
};

// Draws a job as the queue shows it: the status glyph, the kind of document and its number, the
// attempts and the time of the last one, why it failed when it did, the status badge, and the row's
// 44 x 44 controls at the end. Every text is shown whole, wrapped: a row is as tall as its texts
// need, and never less than `rowHeight`. A tap on a control reports it.
class PrintQueueDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The least height of a row.
    static constexpr int rowHeight = 88;
    static constexpr int controlSize = 44;

    explicit PrintQueueDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    static std::vector<PrintQueueAction> actionsOf(const LocalPrintJob& job);
    // Where the control of `action` lies on a row drawn in `rowRect`; empty when the job does not offer it.
    static QRect actionRect(const QRect& rowRect, const LocalPrintJob& job, PrintQueueAction action,
                            Qt::LayoutDirection direction);
    // The texts a row shows, in the language of `context`: the kind of document ("Customer receipt").
    static QString titleOf(const LocalPrintJob& job, const QWidget* context);
    // The kind with the number its paper carries ("Customer receipt 1-00044", "Shift report 1003"), so
    // a missing paper is matched to its sale or shift.
    static QString headingOf(const LocalPrintJob& job, const QWidget* context);
    // "Attempts: 2 — the last 2026-12-17 10:42:05"; before the first attempt, the time it was queued.
    static QString detailsOf(const LocalPrintJob& job, const QWidget* context);
    // Why the job failed, in words ("Printing was cut off when the terminal stopped. It may have
    // printed."); empty when it holds no failure.
    static QString failureOf(const LocalPrintJob& job, const QWidget* context);
    static QString statusOf(const LocalPrintJob& job, const QWidget* context);
    // The height of the job's row drawn `width` wide with `font`.
    static int rowHeightOf(const LocalPrintJob& job, int width, const QWidget* context, const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    void actionTriggered(int row, tpos::PrintQueueAction action);
};

// The print queue panel's list: one page of jobs drawn by the delegate, as tall as its rows at its
// width (the settings page around it scrolls), with newer and older pages below when there is more
// than one.
class PrintQueueList : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 20;

    explicit PrintQueueList(QWidget* parent = nullptr);

    // `page` counts from 0; `total` is the number of stored jobs.
    void showPage(std::vector<LocalPrintJob> jobs, int page, qsizetype total);
    static int pageCount(qsizetype total);
    int page() const { return _page; }
    const PrintQueueModel& model() const { return *_model; }
    QListView* view() const { return _view; }
    // Where a row's control lies, in the view's viewport; empty when the row does not offer it.
    QRect actionRect(int row, PrintQueueAction action) const;

Q_SIGNALS:
    void retryRequested(tpos::LocalPrintJob job);
    void printRequested(tpos::LocalPrintJob job);
    void cancelRequested(tpos::LocalPrintJob job);
    void pageRequested(int page);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The view as tall as its rows at its width.
    void fitRows();

    PrintQueueModel* _model;
    PrintQueueDelegate* _delegate;
    QListView* _view;
    QWidget* _pager;
    AppButton* _newer;
    AppButton* _older;
    QLabel* _pageLabel;
    int _page = 0;
};

} // namespace tpos

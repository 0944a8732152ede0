#pragma once

#include "core/offline/offline_queue_entry.h"
#include "core/utils/utc_time.h"
#include "features/sync/models/sync_conflict_record.h"
#include "shared/ui/widgets/app_dialog.h"

#include <qcorotask.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QTimer;
class QVBoxLayout;

namespace tpos {

class SyncStatusController;
struct SyncDashboardState;
class SyncTexts;

// "/sync": how far this register's data has reached the server, the server's open conflicts with
// both versions and three ways to settle each, and the outbound queue with retry and delete. It
// drives SyncStatusController and keeps no synchronisation logic of its own.
class SyncStatusPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int reloadIntervalMillis = 15000;
    static constexpr int maxQueueCards = 50;
    static constexpr int maxNamedFields = 12;

    explicit SyncStatusPage(std::shared_ptr<SyncStatusController> controller, QWidget* parent = nullptr);

    // The repeating reload; its tick is reloadTick(), which tests run themselves.
    QTimer* reloadTimer() const { return _reload; }
    // Loads the dashboard again unless a synchronisation is running.
    void reloadTick();

    static QString entityLabel(const QString& type, const SyncTexts& texts);
    static QString operationLabel(const QString& operation, const SyncTexts& texts);
    // What deleting the entry loses, in the confirmation's words.
    static QString discardMessage(const OfflineQueueEntry& entry, const SyncTexts& texts);

    // The page's actions; each reports its failure in a toast.
    QCoro::Task<> discard(OfflineQueueEntry entry);
    QCoro::Task<> resolve(SyncConflictRecord conflict, QString strategy, std::optional<Json> payload);
    QCoro::Task<> manualResolution(SyncConflictRecord conflict);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void reload();
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    QWidget* metricCards(const SyncTexts& texts, const SyncDashboardState& dashboard);
    QWidget* syncButton(const SyncTexts& texts, const SyncDashboardState& dashboard);
    QWidget* emptyQueue(const SyncTexts& texts);
    QWidget* connectionCard(bool syncing, bool online, const std::optional<UtcTime>& lastSync);
    QWidget* conflictCard(const SyncConflictRecord& conflict, bool syncing);
    QWidget* queueCard(const OfflineQueueEntry& entry, bool syncing);

    std::shared_ptr<SyncStatusController> _controller;
    QVBoxLayout* _column = nullptr;
    QAbstractButton* _refresh = nullptr;
    QTimer* _reload = nullptr;
    int _builtWidth = 0;
};

// The editor of a manual decision: the server's version overlaid with the device's, as JSON.
class ManualConflictDialog : public AppDialog {
    Q_OBJECT
public:
    ManualConflictDialog(const SyncConflictRecord& conflict, QWidget* context);
    QPlainTextEdit* editor() const { return _editor; }
    QString errorText() const;
    // Closes with the object typed, or shows why the text is refused and stays open.
    void submit();
    std::shared_ptr<std::optional<Json>> resultHolder() const { return _result; }

private:
    QPlainTextEdit* _editor = nullptr;
    std::shared_ptr<std::optional<Json>> _result = std::make_shared<std::optional<Json>>();
};

QCoro::Task<std::optional<Json>> showManualConflictDialog(QWidget* context, SyncConflictRecord conflict);

} // namespace tpos

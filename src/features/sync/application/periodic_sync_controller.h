#pragma once

#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace tpos {

class ApiClient;
class PosBootstrapController;
class SyncService;

// Synchronises by itself while a selling screen is on display: one step when the first screen
// shows, then one every ten seconds until the last one hides. Each step confirms with the server
// that this device and register are still valid before it synchronises; when the server refuses
// them, the register context is loaded again from scratch so the screens' access rules react.
class PeriodicSyncController : public QObject, public std::enable_shared_from_this<PeriodicSyncController> {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<SyncService> sync;
        std::shared_ptr<ApiClient> api;
        std::shared_ptr<PosBootstrapController> bootstrap; // optional
    };
    static constexpr std::chrono::milliseconds defaultInterval{10000};

    explicit PeriodicSyncController(Collaborators collaborators,
                                    std::chrono::milliseconds interval = defaultInterval);

    // Selling screens call these as they show and hide; they nest, so moving from one selling
    // screen to another never stops the timer. Must be owned by a shared pointer.
    void sellingScreenShown();
    void sellingScreenHidden();
    bool isActive() const { return _screens > 0; }
    // Steps started and not yet finished; hiding the last screen lets a running step end by itself.
    int runningSteps() const { return _running; }

    // One step, as the timer runs it (not awaited there: a slow step never delays the next tick).
    QCoro::Task<> synchronizeIfOnline();
    // One step now, whether or not a selling screen shows: a change made away from the selling
    // screens (a void on the invoice list) reaches the server as soon as it answers, as a sale does.
    QCoro::Task<> sendNow();

Q_SIGNALS:
    // A step ended, whatever it did.
    void stepFinished();

private:
    void startStep();
    // Checks the connection and the register, synchronises, and reloads the register context when
    // the server sent changes or refused the register, as long as `stillShown` holds.
    QCoro::Task<> runStep(std::function<bool()> stillShown);

    Collaborators _c;
    QTimer _timer;
    int _screens = 0;
    int _running = 0;
    std::uint64_t _generation = 0; // changes on every stop: a step of an earlier showing acts no more
};

extern const Provider<PeriodicSyncController> periodicSyncControllerProvider;

} // namespace tpos

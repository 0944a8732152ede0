#pragma once

#include "core/update/app_update_service.h"
#include "core/update/patch_update_service.h"
#include "core/utils/provider_container.h"
#include "features/auth/presentation/staff/employee_selection_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

// What the benchmarks that start the whole terminal share.

// The root view's update checks stay off: they would ask a server beyond this machine.
inline void benchWithoutUpdateChecks(tpos::ProviderContainer& container) {
    container.overrideWith(
        tpos::appUpdateServiceProvider,
        std::make_shared<tpos::AppUpdateService>(tpos::AppUpdateService::defaultCollaborators("")));
    container.overrideWith(
        tpos::patchUpdateServiceProvider,
        std::make_shared<tpos::PatchUpdateService>(std::make_shared<tpos::UnavailablePatchUpdater>()));
}

// Runs the event loop until `done` holds, looking every 2 ms; false when it did not within
// `timeoutMs`. The thread sleeps between events: a loop of processEvents calls would spin and take a
// processor from the workers being measured.
inline bool benchStartWaitUntil(const std::function<bool()>& done, int timeoutMs = 600000) {
    if (done()) return true;
    QEventLoop loop;
    bool held = false;
    QTimer look;
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (!done()) return;
        held = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    look.start();
    loop.exec();
    return held || done();
}

// Notes the first paint of anything on the staff selection page (install it on the application).
class BenchStaffSelectionPainted : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            for (QObject* at = watched; at; at = at->parent()) {
                if (qobject_cast<tpos::EmployeeSelectionPage*>(at)) {
                    painted = true;
                    break;
                }
            }
        }
        return false;
    }
};

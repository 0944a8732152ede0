#pragma once

#include "core/offline/offline_store.h"
#include "core/utils/provider_container.h"

#include <qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QMainWindow;

namespace tpos {

// One step of start-up that runs on the store before the root view exists.
struct StartupStep {
    QString name;
    std::function<QCoro::Task<>(OfflineStore&)> run;
};

// Makes the offline store ready before any screen exists, then installs the root overrides.
// Every step is awaited before the next; nothing catches a failing step: start-up stops there.
class AppStartup {
public:
    // Opens the store the process will use: the encrypted boxes in the Documents folder, their key
    // in the secure store in the application-support folder.
    using StoreOpener = std::function<QCoro::Task<std::shared_ptr<OfflineStore>>()>;

    static StoreOpener defaultStoreOpener();
    // The one-time data steps, in order, run on the opened store.
    static std::vector<StartupStep> defaultSteps();

    // Runs the opener and the steps; the error of a failing step carries the step's name.
    static QCoro::Task<std::shared_ptr<OfflineStore>> prepareStore(StoreOpener opener,
                                                                   std::vector<StartupStep> steps);

    // The secure store and preferences on their files in the application-support folder (the
    // providers' defaults keep them in memory, for tests).
    static void installFileStorage(ProviderContainer& container);

    // The root-scope overrides, in their order: the offline store, then the printer service over it.
    static void installOverrides(ProviderContainer& container, std::shared_ptr<OfflineStore> store);
};

// The failure of a named start-up step.
class StartupError : public std::runtime_error {
public:
    StartupError(QString step, const QString& cause);
    const QString& step() const { return _step; }

private:
    QString _step;
};

} // namespace tpos

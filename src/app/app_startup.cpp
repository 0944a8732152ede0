#include "app/app_startup.h"

#include "core/errors/app_exception.h"
#include "core/offline/box_offline_store.h"
#include "core/offline/migration/local_schema_migrator.h"
#include "core/offline/migration/offline_duplicate_cleaner.h"
#include "core/storage/app_paths.h"
#include "core/storage/app_storage.h"
#include "core/storage/file_preferences_store.h"
#include "core/storage/file_secure_store.h"
#include "shared/services/printing/printers/managed_printer_service.h"

namespace tpos {

StartupError::StartupError(QString step, const QString& cause)
    : std::runtime_error(
          toStdString(QStringLiteral("start-up step ") + step + QStringLiteral(" failed: ") + cause)),
      _step(std::move(step)) {}

AppStartup::StoreOpener AppStartup::defaultStoreOpener() {
    return []() -> QCoro::Task<std::shared_ptr<OfflineStore>> {
        FileSecureStore secure(AppPaths::appSupportDir());
        auto database = co_await OfflineDatabase::open(secure, AppPaths::documentsDir());
        co_return std::make_shared<BoxOfflineStore>(std::move(database));
    };
}

std::vector<StartupStep> AppStartup::defaultSteps() {
    return {{QStringLiteral("migrate_schema"), migrateLocalSchema},
            {QStringLiteral("clean_duplicates"), cleanOfflineDuplicates}};
}

QCoro::Task<std::shared_ptr<OfflineStore>> AppStartup::prepareStore(StoreOpener opener,
                                                                    std::vector<StartupStep> steps) {
    std::shared_ptr<OfflineStore> store;
    try {
        store = co_await opener();
    } catch (const std::exception& error) {
        throw StartupError(QStringLiteral("open_database"), errorDisplayText(error));
    }
    for (const StartupStep& step : steps) {
        try {
            co_await step.run(*store);
        } catch (const std::exception& error) {
            throw StartupError(step.name, errorDisplayText(error));
        }
    }
    co_return store;
}

void AppStartup::installFileStorage(ProviderContainer& container) {
    container.overrideWith(
        secureStoreProvider,
        std::shared_ptr<SecureStore>(std::make_shared<FileSecureStore>(AppPaths::appSupportDir())));
    container.overrideWith(
        preferencesStoreProvider,
        std::shared_ptr<PreferencesStore>(std::make_shared<FilePreferencesStore>(AppPaths::appSupportDir())));
}

void AppStartup::installOverrides(ProviderContainer& container, std::shared_ptr<OfflineStore> store) {
    container.overrideWith(offlineStoreProvider, store);
    // Printers removed on this device stay hidden wherever the printer service is read.
    auto printers = std::make_shared<ManagedPrinterService>(store);
    // Its print runs are the program's: the run after a sale, reprints and shift reports print
    // through it at once instead of waiting for the queue worker's next tick.
    attachPrintRun(*printers, container);
    // Only an employee who may change the settings sets printers up, whoever calls the service.
    printers->setSetUpBy(activeEmployeeSource(container));
    container.overrideWith<PrinterService>(printerServiceProvider, printers);
}

} // namespace tpos

#include "app/app_main.h"

#include "app/app_startup.h"
#include "app/host_raw_printer_channel.h"
#include "app/tarvelo_pos_app.h"
#include "core/errors/app_exception.h"
#include "core/errors/app_logger.h"
#include "core/offline/offline_queue.h"
#include "core/utils/wait_for.h"
#include "features/inventory/application/inventory_controller.h"
#include "features/invoices/application/invoice_adjustment_service.h"
#include "features/invoices/application/sale_commit_recovery.h"
#include "features/invoices/application/terminal_charge_retention.h"
#include "shared/ui/theme/app_theme.h"

#include <QApplication>
#include <QMainWindow>
#include <qcorotask.h>

#include <cstdio>

using namespace tpos;

int tpos::startTerminal(ProviderContainer& container, QMainWindow* window, BinaryMessenger* messenger,
                        const std::function<void(ProviderContainer&)>& before) {
    std::shared_ptr<OfflineStore> store;
    try {
        store = tpos::waitFor(
            AppStartup::prepareStore(AppStartup::defaultStoreOpener(), AppStartup::defaultSteps()));
    } catch (const std::exception& error) {
        const QString text = errorDisplayText(error);
        AppLogger::event(QStringLiteral("startup.failed"), {{"error", text}});
        std::fprintf(stderr, "tarvelo_pos: %s\n", text.toUtf8().constData());
        return 1;
    }
    AppStartup::installFileStorage(container);
    AppStartup::installOverrides(container, store);
    if (messenger) {
        container.overrideWith(
            rawPrinterChannelProvider,
            std::static_pointer_cast<RawPrinterChannel>(std::make_shared<HostRawPrinterChannel>(messenger)));
    }
    if (before) before(container);
    // Sales stopped half-way are finished before any screen can show their cart again.
    recoverSaleCommitsAtStartup(container);
    // Then the card charge records of sales long settled go (never an uncertain or unmatched one).
    pruneSettledTerminalChargesAtStartup(container);
    // Then the voids, refunds and payment changes that stopped half-way.
    recoverInvoiceAdjustmentsAtStartup(container);
    // And the inventory adjustments recorded but not yet queued.
    recoverInventoryAdjustmentsAtStartup(container);
    // The synchronisation's index of the stored queue (months of sales) is read on worker threads
    // while the first screens load, so the start's synchronisation finds it built.
    container.read(offlineQueueProvider)->preload();

    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        AppTheme::apply(*application);
    // The root view follows the language state itself, the window's title too.
    window->setCentralWidget(new TarveloPosApp(container, window));
    AppLogger::event(QStringLiteral("startup.ready"));
    return 0;
}

extern "C" int tarveloModuleMain(QMainWindow* window, BinaryMessenger* messenger, int argc, char** argv) {
    Q_UNUSED(argc);
    Q_UNUSED(argv); // the module reads no arguments
    // The root container lives as long as the process; nothing frees its services before exit.
    static ProviderContainer* container = new ProviderContainer();
    return startTerminal(*container, window, messenger);
}

#include "shared/services/printing/printers/managed_printer_service.h"

#include "core/offline/offline_store.h"
#include "core/utils/json_read.h"
#include "shared/services/printing/transport/printer_connection_uri.h"

#include <algorithm>

namespace tpos {

namespace {
const QString kHiddenPrinters = QStringLiteral("hidden_local_printers");
const QString kManagedLocalPrinters = QStringLiteral("local_printers");
} // namespace

QCoro::Task<std::vector<PosPrinter>> ManagedPrinterService::availablePrinters(Json printers) {
    OverlaidPrinters overlaid = co_await overlaidPrinters(std::move(printers));
    const HiddenKeys hidden = co_await hiddenKeys();
    // A removed printer stays away by its id. By its address it keeps away the register's printers
    // there (the server may list it again under another id), never a printer set up on this device,
    // and a printer that was added here keeps nothing else away.
    std::erase_if(overlaid.printers, [&](const PosPrinter& printer) {
        return hidden.ids.count(printer.id()) ||
               (!overlaid.localIds.count(printer.id()) &&
                hidden.registerIdentities.count(printer.connectionIdentity()));
    });
    co_return overlaid.printers;
}

QCoro::Task<PosPrinter> ManagedPrinterService::saveLocalPrinter(PrinterSetup setup) {
    PosPrinter printer = co_await PrinterService::saveLocalPrinter(std::move(setup));
    co_await unhide(printer);
    co_return printer;
}

QCoro::Task<PosPrinter> ManagedPrinterService::updatePrinterSettings(PosPrinter printer, PrinterSetup setup) {
    PosPrinter updated = co_await PrinterService::updatePrinterSettings(std::move(printer), std::move(setup));
    co_await unhide(updated);
    co_return updated;
}

QCoro::Task<> ManagedPrinterService::deleteLocalPrinter(QString id) {
    requireSetupPermission();
    for (const PosPrinter& printer : co_await localPrinters()) {
        if (printer.id() == id) {
            co_await removePrinterFromDevice(printer);
            co_return;
        }
    }
    co_await store().remove(kManagedLocalPrinters, id);
    co_await hide(id, QStringLiteral("id:") + id, QString(), Json());
}

QCoro::Task<> ManagedPrinterService::removePrinterFromDevice(PosPrinter printer) {
    requireSetupPermission();
    co_await store().remove(kManagedLocalPrinters, printer.id());
    co_await hide(printer.id(), printer.connectionIdentity(), printer.name(),
                  JsonRead::textOrNull(JsonRead::text(printer.settings(), {"source"})));
}

QCoro::Task<bool> ManagedPrinterService::isPrinterHidden(QString connectionUri, QString printerType) {
    const PosPrinter probe(QString(), QString(), printerType, connectionUri, Json::object(), true);
    if (connectionUri.trimmed().isEmpty()) co_return false;
    const HiddenKeys hidden = co_await hiddenKeys();
    co_return hidden.identities.count(probe.connectionIdentity()) > 0;
}

QCoro::Task<ManagedPrinterService::HiddenKeys> ManagedPrinterService::hiddenKeys() {
    HiddenKeys keys;
    for (const Json& record : co_await store().getAll(kHiddenPrinters)) {
        if (auto id = JsonRead::text(record, {"id"}); id && !id->isEmpty()) keys.ids.insert(*id);
        if (auto stored = JsonRead::text(record, {"identity"}); stored && !stored->isEmpty()) {
            const QString identity = storedConnectionIdentity(*stored);
            keys.identities.insert(identity);
            const QString source = JsonRead::textOr(record, {"source"});
            if (source != QLatin1String("local") && source != QLatin1String("auto_discovery"))
                keys.registerIdentities.insert(identity);
        }
    }
    co_return keys;
}

QCoro::Task<> ManagedPrinterService::hide(QString id, QString identity, QString name, Json source) {
    Json record = Json::object();
    record["id"] = id;
    record["identity"] = identity;
    record["name"] = name;
    record["hidden_at"] = now().toIsoString();
    record["source"] = std::move(source);
    co_await store().put(kHiddenPrinters, id, record);
}

QCoro::Task<> ManagedPrinterService::unhide(PosPrinter printer) {
    const QString identity = printer.connectionIdentity();
    for (const OfflineStoreEntry& entry : co_await store().getAllEntries(kHiddenPrinters)) {
        if (JsonRead::textOr(entry.value, {"id"}) == printer.id() ||
            storedConnectionIdentity(JsonRead::textOr(entry.value, {"identity"})) == identity) {
            co_await store().remove(kHiddenPrinters, entry.key);
        }
    }
}

const Provider<ManagedPrinterService> managedPrinterServiceProvider{
    "managedPrinterService", [](ProviderContainer& container) {
        if (auto managed =
                std::dynamic_pointer_cast<ManagedPrinterService>(container.read(printerServiceProvider))) {
            return managed;
        }
        auto service = std::make_shared<ManagedPrinterService>(container.read(offlineStoreProvider));
        attachPrintRun(*service, container);
        service->setSetUpBy(activeEmployeeSource(container));
        return service;
    }};

} // namespace tpos

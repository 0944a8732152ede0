#include "test_backoffice.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// A printer the options give the register, in place of one an earlier start gave it.
void putPrinter(TestBackofficeState& state, const BackofficeJson& printer) {
    BackofficeJson kept = BackofficeJson::array();
    for (const auto& existing : state.printers) {
        if (!existing.is_object() || existing.value("id", BackofficeJson()) != printer["id"]) kept.push_back(existing);
    }
    kept.push_back(printer);
    state.printers = kept;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Positional: the port, then an optional customer printer address. Options: "--restaurant" serves
    // the demo store in restaurant mode; "--kitchen=<printer address>" adds a kitchen printer to it;
    // "--retail" serves it in the retail mode, the one that keeps stock; "--manual-receipts" turns the
    // store's automatic receipt printing off (receipts wait in the print queue); "--state=<folder>"
    // keeps the server's state in that folder, so that a restart of the server changes nothing.
    QStringList arguments;
    bool restaurant = false;
    bool retail = false;
    bool manualReceipts = false;
    QString kitchenPrinter;
    QString stateFolder;
    for (const QString& argument : QCoreApplication::arguments()) {
        if (argument == QLatin1String("--restaurant"))
            restaurant = true;
        else if (argument == QLatin1String("--retail"))
            retail = true;
        else if (argument == QLatin1String("--manual-receipts"))
            manualReceipts = true;
        else if (argument.startsWith(QLatin1String("--kitchen=")))
            kitchenPrinter = argument.mid(10);
        else if (argument.startsWith(QLatin1String("--state=")))
            stateFolder = argument.mid(8);
        else
            arguments << argument;
    }
    const quint16 port = arguments.size() > 1 ? static_cast<quint16>(arguments.at(1).toUInt()) : 8787;
    TestBackoffice backoffice;
    if (!stateFolder.isEmpty()) {
        QString error;
        if (!backoffice.keepStateIn(stateFolder, &error)) {
            // A state that cannot be read is left as it is for a look, never replaced by a new store.
            std::fprintf(stderr, "test_backoffice: cannot use the state in %s: %s\n",
                         stateFolder.toUtf8().constData(), error.toUtf8().constData());
            return 1;
        }
    }
    if (!backoffice.restoredSavedState()) backoffice.seedDemoStore();
    // The store's mode and printers follow the options of every start; the rest of a kept state
    // (accounts, devices, shifts, sales, coupons) stays as it was.
    backoffice.state().posMode = "hybrid";
    // An optional second argument, a printer address ("tcp://127.0.0.1:9100"), gives the register a
    // customer receipt printer there.
    if (arguments.size() > 2) {
        BackofficeJson printer = BackofficeJson::object();
        printer["id"] = "front-printer";
        printer["name"] = "Front counter";
        printer["printer_type"] = "network";
        printer["connection_uri"] = arguments.at(2).toStdString();
        printer["settings_json"] = BackofficeJson{{"usage", "customer"}, {"paper_width_mm", 80}};
        printer["is_active"] = true;
        putPrinter(backoffice.state(), printer);
    }
    if (restaurant) backoffice.seedRestaurantMode(kitchenPrinter);
    if (retail) backoffice.state().posMode = "retail_scanner";
    BackofficeJson settings = backoffice.state().store.value("settings_json", BackofficeJson::object());
    if (manualReceipts) {
        settings["receipt"]["auto_print"] = false;
        backoffice.state().store["settings_json"] = settings;
    } else if (settings.is_object() && settings.contains("receipt") && settings["receipt"].is_object() &&
               settings["receipt"].contains("auto_print")) {
        // A kept state from a start with --manual-receipts prints automatically again without it.
        settings["receipt"].erase("auto_print");
        backoffice.state().store["settings_json"] = settings;
    }
    if (backoffice.listen(port) == 0) {
        std::fprintf(stderr, "test_backoffice: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    backoffice.saveState();
    std::printf(
        "test_backoffice listening on %s (demo account %s / %s, cashier PIN 1234, manager PIN 4321)%s\n",
        backoffice.baseUrl().toUtf8().constData(), TestBackoffice::demoPhone, TestBackoffice::demoPassword,
        stateFolder.isEmpty() ? "" : qPrintable(QStringLiteral("; state in ") + stateFolder +
                                                (backoffice.restoredSavedState() ? QStringLiteral(" (kept)") : QString())));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "backoffice_options.h"
#include "test_backoffice.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// A printer the options give the register, in place of one an earlier start gave it.
void putPrinter(TestBackofficeState& state, const BackofficeJson& printer) {
    BackofficeJson kept = BackofficeJson::array();
    for (const auto& existing : state.printers) {
        if (!existing.is_object() || existing.value("id", BackofficeJson()) != printer["id"])
            kept.push_back(existing);
    }
    kept.push_back(printer);
    state.printers = kept;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QString optionsError;
    const std::optional<BackofficeOptions> options =
        BackofficeOptions::parse(QCoreApplication::arguments().mid(1), &optionsError);
    if (!options) {
        std::fprintf(stderr, "test_backoffice: %s\n%s", qPrintable(optionsError),
                     qPrintable(BackofficeOptions::usage()));
        return 2;
    }
    if (options->help) {
        std::printf("%s", qPrintable(BackofficeOptions::usage()));
        return 0;
    }
    const quint16 port = options->port;
    const QString& stateFolder = options->stateFolder;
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
    if (!backoffice.restoredSavedState()) {
        backoffice.seedDemoStore();
        if (options->generatedProducts > 0) backoffice.addGeneratedProducts(options->generatedProducts);
    }
    // The store's mode and printers follow the options of every start; the rest of a kept state
    // (accounts, devices, shifts, sales, coupons) stays as it was.
    backoffice.state().posMode = "hybrid";
    // A printer address ("tcp://127.0.0.1:9100") after the port gives the register a customer receipt
    // printer there.
    if (!options->customerPrinter.isEmpty()) {
        BackofficeJson printer = BackofficeJson::object();
        printer["id"] = "front-printer";
        printer["name"] = "Front counter";
        printer["printer_type"] = "network";
        printer["connection_uri"] = options->customerPrinter.toStdString();
        printer["settings_json"] = BackofficeJson{{"usage", "customer"}, {"paper_width_mm", 80}};
        printer["is_active"] = true;
        putPrinter(backoffice.state(), printer);
    }
    if (options->restaurant) backoffice.seedRestaurantMode(options->kitchenPrinter);
    if (options->retail) backoffice.state().posMode = "retail_scanner";
    BackofficeJson settings = backoffice.state().store.value("settings_json", BackofficeJson::object());
    if (options->manualReceipts) {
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
        stateFolder.isEmpty()
            ? ""
            : qPrintable(QStringLiteral("; state in ") + stateFolder +
                         (backoffice.restoredSavedState() ? QStringLiteral(" (kept)") : QString())));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "test_backoffice.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Positional: the port, then an optional customer printer address. Options: "--restaurant" serves
    // the demo store in restaurant mode; "--kitchen=<printer address>" adds a kitchen printer to it;
    // "--retail" serves it in the retail mode, the one that keeps stock; "--manual-receipts" turns the
    // store's automatic receipt printing off (receipts wait in the print queue).
    QStringList arguments;
    bool restaurant = false;
    bool retail = false;
    bool manualReceipts = false;
    QString kitchenPrinter;
    for (const QString& argument : QCoreApplication::arguments()) {
        if (argument == QLatin1String("--restaurant"))
            restaurant = true;
        else if (argument == QLatin1String("--retail"))
            retail = true;
        else if (argument == QLatin1String("--manual-receipts"))
            manualReceipts = true;
        else if (argument.startsWith(QLatin1String("--kitchen=")))
            kitchenPrinter = argument.mid(10);
        else
            arguments << argument;
    }
    const quint16 port = arguments.size() > 1 ? static_cast<quint16>(arguments.at(1).toUInt()) : 8787;
    TestBackoffice backoffice;
    backoffice.seedDemoStore();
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
        backoffice.state().printers.push_back(printer);
    }
    if (restaurant) backoffice.seedRestaurantMode(kitchenPrinter);
    if (retail) backoffice.state().posMode = "retail_scanner";
    if (manualReceipts) {
        BackofficeJson settings = backoffice.state().store.value("settings_json", BackofficeJson::object());
        settings["receipt"]["auto_print"] = false;
        backoffice.state().store["settings_json"] = settings;
    }
    if (backoffice.listen(port) == 0) {
        std::fprintf(stderr, "test_backoffice: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf(
        "test_backoffice listening on %s (demo account %s / %s, cashier PIN 1234, manager PIN 4321)\n",
        backoffice.baseUrl().toUtf8().constData(), TestBackoffice::demoPhone, TestBackoffice::demoPassword);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

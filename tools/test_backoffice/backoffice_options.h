#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The command line of the test back-office program.
struct BackofficeOptions {
    quint16 port = 8787;
    // A customer receipt printer for the register ("tcp://127.0.0.1:9100"), when given.
    QString customerPrinter;
    bool restaurant = false;
    bool retail = false;
    bool manualReceipts = false;
    QString kitchenPrinter;
    QString stateFolder;
    // Generated products added to the demo store (a big store's catalogue), 0 for none.
    int generatedProducts = 0;
    static constexpr int maxGeneratedProducts = 1000000;
    // "--help" or "-h": print the usage and start nothing.
    bool help = false;

    // Reads the arguments after the program's name. None, with the reason in `error`, for an
    // unknown option, a port that is not a number from 1 to 65535, a count of products that is not
    // a number from 1 to maxGeneratedProducts, or more than two positionals.
    static std::optional<BackofficeOptions> parse(const QStringList& arguments, QString* error);
    // The usage text: how to start the program and every option.
    static QString usage();
};

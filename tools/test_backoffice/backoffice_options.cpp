#include "backoffice_options.h"

#include "test_backoffice.h"

std::optional<BackofficeOptions> BackofficeOptions::parse(const QStringList& arguments, QString* error) {
    BackofficeOptions options;
    QStringList positional;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            options.help = true;
        else if (argument == QLatin1String("--restaurant"))
            options.restaurant = true;
        else if (argument == QLatin1String("--retail"))
            options.retail = true;
        else if (argument == QLatin1String("--manual-receipts"))
            options.manualReceipts = true;
        else if (argument.startsWith(QLatin1String("--kitchen=")))
            options.kitchenPrinter = argument.mid(10);
        else if (argument.startsWith(QLatin1String("--state=")))
            options.stateFolder = argument.mid(8);
        else if (argument.startsWith(QLatin1String("--products="))) {
            bool ok = false;
            const int count = argument.mid(11).toInt(&ok);
            if (!ok || count < 1 || count > maxGeneratedProducts) {
                if (error)
                    *error = QStringLiteral("--products needs a number from 1 to %1, not %2")
                                 .arg(maxGeneratedProducts)
                                 .arg(argument.mid(11));
                return std::nullopt;
            }
            options.generatedProducts = count;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            if (error) *error = QStringLiteral("unknown option %1").arg(argument);
            return std::nullopt;
        } else
            positional << argument;
    }
    if (options.help) return options;
    if (positional.size() > 2) {
        if (error) *error = QStringLiteral("unexpected argument %1").arg(positional.at(2));
        return std::nullopt;
    }
    if (!positional.isEmpty()) {
        bool ok = false;
        const uint port = positional.at(0).toUInt(&ok);
        if (!ok || port == 0 || port > 65535) {
            if (error)
                *error =
                    QStringLiteral("the port must be a number from 1 to 65535, not %1").arg(positional.at(0));
            return std::nullopt;
        }
        options.port = static_cast<quint16>(port);
    }
    if (positional.size() > 1) options.customerPrinter = positional.at(1);
    return options;
}

QString BackofficeOptions::usage() {
    QString text = QStringLiteral(
        "usage: test_backoffice [PORT] [PRINTER] [options]\n"
        "Serves the demo store's back-office on 127.0.0.1:PORT (8787 when left out).\n"
        "  PRINTER               a customer receipt printer for the register, such as tcp://127.0.0.1:9100\n"
        "  --restaurant          the demo store in restaurant mode, with modifiers on the shawarma\n"
        "  --kitchen=PRINTER     a kitchen printer for the restaurant mode\n"
        "  --retail              the retail mode, the one that keeps stock\n"
        "  --manual-receipts     no automatic receipt printing: receipts wait in the print queue\n"
        "  --state=FOLDER        keep the back-office's state in FOLDER, so a restart changes nothing\n"
        "  --products=N          add N generated products (two sizes each, codes, stock) to the store\n"
        "  -h, --help            print this text and start nothing\n");
    text +=
        QStringLiteral("Staff PINs: the fifth wrong PIN in a row locks the employee's PIN for %1 s, each\n"
                       "further wrong one for twice as long as the last (up to %2 s), as the terminal\n"
                       "pauses its own PIN entry; a PIN sent during the lock is answered 429 with\n"
                       "Retry-After, the seconds left.\n")
            .arg(TestBackoffice::defaultPinLockSeconds)
            .arg(TestBackoffice::longestPinLockSeconds);
    return text;
}

#include "test_backoffice.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const quint16 port = arguments.size() > 1 ? static_cast<quint16>(arguments.at(1).toUInt()) : 8787;
    TestBackoffice backoffice;
    backoffice.seedDemoStore();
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
